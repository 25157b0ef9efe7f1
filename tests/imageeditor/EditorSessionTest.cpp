#include "EditorFixture.h"
#include "support/TestSupport.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

TEST(EditorSessionZoom, FitsTheCanvasWithItsBackdrop)
{
    struct Case {
        QSize image;
        double scale;
        bool backdrop;
        QSizeF area;
        double zoom;
    };
    const std::vector<Case> cases = {
        {{3000, 2000}, 2, false, {1256, 856}, 0.8},
        {{3000, 2000}, 2, false, {2000, 1400}, 1},
        {{3000, 2000}, 2, false, {150, 856}, 0.1},
        {{1000, 1000}, 1, false, {556, 2000}, 0.5},
        // The backdrop's margins (70 pixels each side) count: 1140 / 1.14.
        {{1000, 1000}, 1, true, {1196, 1196}, 1},
        {{1000, 1000}, 1, true, {626, 1196}, 0.5},
    };
    for (const Case& c : cases) {
        EditorFixture f(plainPicture(c.image.width(), c.image.height()), c.scale);
        Backdrop b;
        b.enabled = c.backdrop;
        f.doc.setBackdrop(b);
        f.session.zoomToFit(c.area.width(), c.area.height());
        EXPECT_NEAR(f.session.zoom(), c.zoom, 1e-9) << c.area.width() << "x" << c.area.height();
    }
}

// Undo and redo change what is saved, never what the window shows of it.
TEST(EditorSession, ZoomAndPanelOutliveUndoAndRedo)
{
    EditorFixture f;
    QSignalSpy sessionChanges(&f.session, &EditorSession::changed);
    f.session.setZoom(0.5);
    f.session.openBackdropPanel();
    EXPECT_TRUE(f.doc.backdrop().enabled);
    EXPECT_TRUE(f.doc.canUndo());
    EXPECT_EQ(sessionChanges.count(), 2);

    f.doc.undo();
    EXPECT_FALSE(f.doc.backdrop().enabled);
    EXPECT_EQ(f.session.zoom(), 0.5);
    EXPECT_TRUE(f.session.showBackdropPanel());

    f.doc.redo();
    EXPECT_TRUE(f.doc.backdrop().enabled);
    EXPECT_EQ(f.session.zoom(), 0.5);

    // Closing the panel leaves the backdrop on and adds no undo step.
    const size_t steps = f.doc.undoStack().size();
    f.session.setShowBackdropPanel(false);
    EXPECT_TRUE(f.doc.backdrop().enabled);
    EXPECT_EQ(f.doc.undoStack().size(), steps);
}

// The document says what happened; the window's session shows it, a failure longer.
TEST(EditorSession, ShowsWhatTheDocumentReportsForItsTime)
{
    struct Case {
        const char* name;
        std::function<void(EditorDoc&)> operation;
        QString text;
        int ms;
    };
    const std::vector<Case> cases = {
        {"picked colour",
            [](EditorDoc& d) {
                d.pickColor({5, 5});
            },
            QStringLiteral("Copied color #FFFFFF"), EditorSession::kToastMs},
        {"erased",
            [](EditorDoc& d) {
                d.erase(QRectF(20, 20, 30, 30));
                finishBackgroundJobs();
            },
            QStringLiteral("Erased"), EditorSession::kToastMs},
        {"failed", [](EditorDoc& d) { emit d.failed(QStringLiteral("Couldn't save: x")); },
            QStringLiteral("Couldn't save: x"), EditorSession::kErrorToastMs},
    };
    for (const Case& c : cases) {
        EditorFixture f;
        QSignalSpy sessionChanges(&f.session, &EditorSession::changed);
        c.operation(f.doc);
        EXPECT_EQ(f.session.toast(), c.text) << c.name;
        EXPECT_GE(sessionChanges.count(), 1) << c.name;
        f.queue.advance(c.ms - 1);
        EXPECT_EQ(f.session.toast(), c.text) << c.name;
        f.queue.advance(1);
        EXPECT_FALSE(f.session.toast().has_value()) << c.name;
    }
}

TEST(EditorSession, UndoAndRedoLeaveTheMessageAlone)
{
    EditorFixture f;
    f.doc.erase(QRectF(20, 20, 30, 30));
    finishBackgroundJobs();
    ASSERT_TRUE(f.doc.canUndo());
    f.session.showToast(QStringLiteral("kept"));
    f.doc.undo();
    EXPECT_EQ(f.session.toast(), QStringLiteral("kept"));
    f.doc.redo();
    EXPECT_EQ(f.session.toast(), QStringLiteral("kept"));
}

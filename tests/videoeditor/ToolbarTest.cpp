#include "ui/SymbolButton.h"
#include "ui/TextButton.h"
#include "video/VideoDocFixture.h"
#include "videoeditor/VideoEditorSession.h"
#include "videoeditor/VideoToolbar.h"

#include <QLabel>
#include <QTest>

namespace
{

class ToolbarTest : public VideoDocTest
{
protected:
    VideoToolbar& bar()
    {
        if (!toolbar) {
            VideoToolbar::Actions actions;
            actions.copy = [this] { calls.push_back("copy"); };
            actions.save = [this] { calls.push_back("save"); };
            actions.saveAs = [this] { calls.push_back("saveAs"); };
            actions.done = [this] { calls.push_back("done"); };
            actions.chooseMusic = [this]() -> std::optional<QString> {
                calls.push_back("chooseMusic");
                return std::nullopt;
            };
            session = std::make_unique<VideoEditorSession>(*doc);
            toolbar = std::make_unique<VideoToolbar>(*session, actions);
            toolbar->resize(1320, VideoToolbar::kHeight);
        }
        return *toolbar;
    }

    std::vector<std::string> calls;
    std::unique_ptr<VideoEditorSession> session;
    std::unique_ptr<VideoToolbar> toolbar;
};

} // namespace

TEST_F(ToolbarTest, FreshDocumentDisablesHistoryRevertAndDelete)
{
    VideoToolbar& t = bar();
    EXPECT_TRUE(t.undoButton()->dimmed());
    EXPECT_TRUE(t.redoButton()->dimmed());
    EXPECT_TRUE(t.revertButton()->dimmed());
    EXPECT_TRUE(t.deleteButton()->dimmed());
    EXPECT_TRUE(t.selectButton()->active());
    EXPECT_FALSE(t.revealButton()->dimmed());
    // Without a click log there is nothing to zoom on, and the tooltip says why.
    EXPECT_TRUE(t.autoZoomButton()->dimmed());
    EXPECT_EQ(t.autoZoomButton()->toolTip(), "Auto zoom: no clicks were recorded in this video");
    EXPECT_EQ(t.fileNameLabel()->text(), "rec");
    EXPECT_TRUE(t.inspectorButton()->active());
}

TEST_F(ToolbarTest, FollowsHistorySelectionAndClicks)
{
    VideoToolbar& t = bar();
    const Segment speed = add(SegmentKind::speed, 2, 4);
    doc->commit();
    EXPECT_FALSE(t.undoButton()->dimmed());
    EXPECT_FALSE(t.revertButton()->dimmed());

    doc->setSelectedID(speed.id);
    EXPECT_FALSE(t.selectButton()->active());
    EXPECT_FALSE(t.deleteButton()->dimmed());
    for (SegmentKind kind : kAllSegmentKinds)
        EXPECT_EQ(t.addButton(kind)->active(), kind == SegmentKind::speed)
            << rawValue(kind).toStdString();
    QTest::mouseClick(t.selectButton(), Qt::LeftButton);
    EXPECT_FALSE(doc->selectedID());
    EXPECT_TRUE(t.selectButton()->active());
    EXPECT_FALSE(t.addButton(SegmentKind::speed)->active());

    doc->setClicks(std::vector<ClickEvent>(12, ClickEvent{1, 0.5, 0.5}));
    EXPECT_FALSE(t.autoZoomButton()->dimmed());
    EXPECT_EQ(t.autoZoomButton()->toolTip(), "Auto zoom on 12 recorded clicks");
}

TEST_F(ToolbarTest, AddButtonPlacesAtThePlayheadOrSelectsWhatIsThere)
{
    VideoToolbar& t = bar();
    EXPECT_EQ(VideoToolbar::addHelp(SegmentKind::zoom), "Add zoom at the playhead (Z)");
    doc->seek(3);
    QTest::mouseClick(t.addButton(SegmentKind::blur), Qt::LeftButton);
    ASSERT_EQ(doc->segments().size(), 1u);
    const Segment placed = doc->segments().front();
    EXPECT_EQ(placed.kind, SegmentKind::blur);
    EXPECT_LE(placed.start, 3.0);
    EXPECT_TRUE(t.addButton(SegmentKind::blur)->active());
    // The same kind where one already lies selects it instead of adding another.
    doc->setSelectedID(std::nullopt);
    QTest::mouseClick(t.addButton(SegmentKind::blur), Qt::LeftButton);
    EXPECT_EQ(doc->segments().size(), 1u);
    EXPECT_EQ(doc->selectedID(), placed.id);
    QTest::mouseClick(t.deleteButton(), Qt::LeftButton);
    EXPECT_TRUE(doc->segments().empty());
}

TEST_F(ToolbarTest, BackdropTurnsOnOnceAndOpensItsPanel)
{
    VideoToolbar& t = bar();
    session->setShowInspector(false);
    EXPECT_FALSE(t.inspectorButton()->active());
    QTest::mouseClick(t.backdropButton(), Qt::LeftButton);
    EXPECT_TRUE(doc->backdrop().enabled);
    EXPECT_TRUE(t.backdropButton()->active());
    EXPECT_EQ(session->panel(), VideoDoc::SidePanel::backdrop);
    EXPECT_TRUE(session->showInspector());
    // Pressed again it only opens the panel: it never turns the backdrop off.
    session->setPanel(VideoDoc::SidePanel::item);
    QTest::mouseClick(t.backdropButton(), Qt::LeftButton);
    EXPECT_TRUE(doc->backdrop().enabled);
    EXPECT_EQ(session->panel(), VideoDoc::SidePanel::backdrop);

    QTest::mouseClick(t.inspectorButton(), Qt::LeftButton);
    EXPECT_FALSE(session->showInspector());
}

TEST_F(ToolbarTest, MusicButtonAsksForAFileUntilMusicIsSet)
{
    VideoToolbar& t = bar();
    QTest::mouseClick(t.musicButton(), Qt::LeftButton);
    EXPECT_EQ(calls, std::vector<std::string>{"chooseMusic"});
    EXPECT_EQ(session->panel(), VideoDoc::SidePanel::item);
}

TEST_F(ToolbarTest, FileActionsAndTheirShortcuts)
{
    VideoToolbar& t = bar();
    QWidget& window = t;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::mouseClick(t.exportButton(), Qt::LeftButton);
    QTest::mouseClick(t.doneButton(), Qt::LeftButton);
    QTest::mouseClick(t.copyButton(), Qt::LeftButton);
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(&window, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(&window, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(calls,
        (std::vector<std::string>{"save", "done", "copy", "save", "saveAs", "copy", "done"}));
    // A disabled bar (an export running) ignores its shortcuts.
    t.setEnabled(false);
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(calls.size(), 7u);
}

TEST_F(ToolbarTest, LongFileNameIsShortenedInItsMiddle)
{
    const QString base = "Screen Recording 2026-12-14 at 19.22.49 of the whole desktop with sound";
    VideoDoc longNamed("/videos/" + base + ".mp4", std::make_unique<FakeMediaPlayer>(), queue);
    VideoEditorSession longNamedSession(longNamed);
    VideoToolbar t(longNamedSession, {});
    const QString shown = t.fileNameLabel()->text();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith("Screen")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("sound")) << shown.toStdString();
    EXPECT_LE(QFontMetrics(t.fileNameLabel()->font()).horizontalAdvance(shown), 200);
}

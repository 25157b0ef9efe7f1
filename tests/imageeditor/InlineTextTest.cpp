// Typing a text annotation on the canvas: committing, cancelling nothing by Esc, and the
// field's size and colours.
#include "CanvasInput.h"
#include "EditorFixture.h"
#include "imageeditor/AnnotCanvas.h"
#include "imageeditor/InlineTextEdit.h"

#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

struct InlineText : testing::Test, EditorFixture {
    AnnotCanvas canvas{session};
    void SetUp() override
    {
        canvas.show();
        canvas.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&canvas));
        doc.setTool(AnnotTool::text);
    }
    InlineTextEdit* placeAt(QPointF at)
    {
        drag(&canvas, {at});
        return canvas.textField();
    }
};

} // namespace

TEST_F(InlineText, TypingWritesTheAnnotationAndReturnCommits)
{
    InlineTextEdit* field = placeAt({30, 40});
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->hasFocus());
    QTest::keyClicks(field, QStringLiteral("Hi v"));
    ASSERT_EQ(doc.annots().size(), 1u);
    EXPECT_EQ(doc.annots()[0].text, QStringLiteral("Hi v"));
    EXPECT_EQ(doc.annots()[0].points, std::vector<QPointF>{QPointF(30, 40)});
    EXPECT_EQ(doc.tool(), AnnotTool::text); // the letter went into the text

    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(doc.editingTextID());
    EXPECT_EQ(canvas.textField(), nullptr);
    EXPECT_EQ(doc.annots().size(), 1u);
    EXPECT_EQ(doc.undoStack().size(), 1u); // the placing covers the typing
}

TEST_F(InlineText, EmptyOrBlankTextLeavesNothingBehind)
{
    for (const QString& typed : {QString(), QStringLiteral("   \t ")}) {
        InlineTextEdit* field = placeAt({30, 40});
        ASSERT_NE(field, nullptr);
        QTest::keyClicks(field, typed);
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_TRUE(doc.annots().empty()) << typed.size();
        // The undo step of the placing stays and brings back what was there before it.
        ASSERT_EQ(doc.undoStack().size(), 1u);
        doc.undo();
        EXPECT_TRUE(doc.annots().empty());
    }
}

TEST_F(InlineText, APressElsewhereCommitsBeforeTheToolActs)
{
    QTest::keyClicks(placeAt({30, 40}), QStringLiteral("  word  "));
    InlineTextEdit* second = placeAt({100, 100});
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(doc.annots().size(), 2u);
    EXPECT_EQ(doc.annots()[0].text, QStringLiteral("  word  ")); // stored as typed
    EXPECT_EQ(doc.editingTextID(), doc.annots()[1].id);

    // An empty one goes away when the next press, with any tool, commits it.
    doc.setTool(AnnotTool::rect);
    drag(&canvas, {{10, 120}, {60, 140}});
    ASSERT_EQ(doc.annots().size(), 2u);
    EXPECT_EQ(doc.annots()[1].tool, AnnotTool::rect);
    EXPECT_FALSE(doc.editingTextID());
}

TEST_F(InlineText, EscGivesUpTheKeyboardButKeepsTheText)
{
    InlineTextEdit* field = placeAt({30, 40});
    QTest::keyClicks(field, QStringLiteral("keep"));
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(field->hasFocus());
    EXPECT_EQ(canvas.textField(), field);
    EXPECT_TRUE(doc.editingTextID());
    EXPECT_EQ(doc.annots()[0].text, QStringLiteral("keep"));
    doc.commitText();

    // An empty box does not stay behind.
    InlineTextEdit* stray = placeAt({80, 60});
    ASSERT_NE(stray, nullptr);
    QTest::keyClick(stray, Qt::Key_Escape);
    EXPECT_FALSE(doc.editingTextID());
    EXPECT_FALSE(stray->isVisible());
    ASSERT_EQ(doc.annots().size(), 1u);
    EXPECT_EQ(doc.annots()[0].text, QStringLiteral("keep"));
}

TEST_F(InlineText, UndoWhileTypingTakesFieldAndTextAway)
{
    QTest::keyClicks(placeAt({30, 40}), QStringLiteral("gone"));
    doc.undo();
    EXPECT_TRUE(doc.annots().empty());
    EXPECT_EQ(canvas.textField(), nullptr);
}

TEST_F(InlineText, TheTextBeingTypedIsDrawnOnlyByItsField)
{
    doc.setColor({1, 0, 0, 1});
    QTest::keyClicks(placeAt({30, 40}), QStringLiteral("MMMM"));
    const auto redPixels = [&] {
        // The canvas alone, without the field laid over it.
        QImage image(200, 150, QImage::Format_ARGB32_Premultiplied);
        canvas.render(&image, {}, {}, QWidget::DrawWindowBackground);
        int red = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                red += QColor(image.pixel(x, y)).green() < 100 ? 1 : 0;
        return red;
    };
    EXPECT_EQ(redPixels(), 0);
    QTest::keyClick(canvas.textField(), Qt::Key_Return);
    EXPECT_GT(redPixels(), 50);
}

TEST(InlineTextLook, SizeColoursAndPlacementFollowTheAnnotation)
{
    Annot a;
    a.tool = AnnotTool::text;
    a.points = {{100, 60}};
    a.color = {1, 0, 0, 1};
    struct Case {
        double width, zoom, scale;
        double fontSize, minWidth;
    } cases[] = {
        {2, 1, 1, 14, 160}, // never below 14 pixels
        {3, 1, 1, 18, 160},
        {6, 1, 2, 18, 160}, // 36 pixels at scale 2
        {6, 0.5, 2, 9, 80},
        {6, 2, 2, 36, 160},
    };
    for (const Case& c : cases) {
        a.width = c.width;
        const auto look = InlineTextEdit::lookFor(a, c.zoom, c.scale);
        EXPECT_DOUBLE_EQ(look.fontSize, c.fontSize) << c.width << " " << c.zoom;
        EXPECT_DOUBLE_EQ(look.minWidth, c.minWidth) << c.width << " " << c.zoom;
        const double k = c.zoom / c.scale;
        EXPECT_EQ(look.topLeft, QPointF(100 * k - 2, 60 * k - 2));
        EXPECT_EQ(look.textColor, QColor(Qt::red));
        EXPECT_EQ(look.background.alpha(), 0);
    }

    // Speech bubbles: dark text on a light bubble, white on a dark one, padded around.
    a.style = 1;
    a.width = 6;
    a.color = {1, 1, 1, 1};
    auto look = InlineTextEdit::lookFor(a, 1, 1);
    EXPECT_EQ(look.textColor, QColor(Qt::black));
    EXPECT_EQ(look.background, QColor(Qt::white));
    EXPECT_DOUBLE_EQ(look.padX, 0.55 * 36);
    EXPECT_EQ(look.topLeft, QPointF(100 - 0.55 * 36, 60 - 0.3 * 36));
    a.color = {0.05, 0.1, 0.45, 1};
    look = InlineTextEdit::lookFor(a, 1, 1);
    EXPECT_EQ(look.textColor, QColor(Qt::white));
    EXPECT_EQ(look.background, QColor::fromRgbF(0.05f, 0.1f, 0.45f));
}

#include "translate/TextResultView.h"

#include "clipboard/Pasteboard.h"
#include "core/TextLookup.h"
#include "support/Contrast.h"
#include "support/TestSupport.h"
#include "ui/TextButton.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTextCursor>
#include <cmath>
#include <gtest/gtest.h>

namespace
{

QString clipboardText()
{
    return QGuiApplication::clipboard()->text();
}

} // namespace

TEST(TextResultView, CountsNonEmptyLinesAndCharactersAsTheTextChanges)
{
    const struct {
        QString text;
        const char* counts;
    } cases[] = {
        {"", "0 lines · 0 characters"},
        {"a\n\nb", "2 lines · 4 characters"},
        {"one line", "1 line · 8 characters"},
        {"\n\n", "0 lines · 2 characters"},
        {"x", "1 line · 1 character"},
        // Characters as people count them: a flag and a letter with its accent count once.
        {"🇻🇳 e\u0301", "1 line · 3 characters"},
    };
    Pasteboard pasteboard(QGuiApplication::clipboard());
    TextResultView view("", pasteboard);
    for (const auto& c : cases) {
        view.editor()->setPlainText(c.text);
        EXPECT_EQ(view.countsLabel()->text(), QString::fromUtf8(c.counts)) << c.text.toStdString();
    }
}

TEST(TextResultView, CopyWritesTheEditedTextUntilTheNextEdit)
{
    Pasteboard pasteboard(QGuiApplication::clipboard());
    TextResultView view("recognised", pasteboard);
    EXPECT_EQ(view.statusText(), L("Bạn có thể sửa chữ trước khi sao chép"));
    view.editor()->setPlainText("corrected");
    QApplication::clipboard()->setText("other");

    view.copyButton()->click();
    EXPECT_EQ(clipboardText(), "corrected");
    EXPECT_TRUE(view.copied());
    EXPECT_EQ(view.statusText(), L("Đã sao chép vào clipboard"));
    // Copied again without an edit: written again, still confirmed.
    QApplication::clipboard()->setText("other");
    view.copyButton()->click();
    EXPECT_EQ(clipboardText(), "corrected");
    EXPECT_TRUE(view.copied());

    QTest::keyClick(view.editor(), Qt::Key_X);
    EXPECT_FALSE(view.copied());
    EXPECT_EQ(view.statusText(), L("Bạn có thể sửa chữ trước khi sao chép"));
}

TEST(TextResultView, WindowTranslatesClosesAndIsReplacedByTheNext)
{
    Pasteboard pasteboard(QGuiApplication::clipboard());
    TextResultView* firstView = showTextResult("first", pasteboard);
    QPointer<QWidget> first = firstView->window();
    EXPECT_NE(first.data(), firstView);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->size(), QSize(520, 380));
    EXPECT_EQ(first->minimumSize(), QSize(380, 240));
    EXPECT_TRUE(first->windowFlags() & Qt::WindowStaysOnTopHint);
    firstView->editor()->setPlainText("edited");

    // A second result closes the first; its edits are gone with it.
    TextResultView* secondView = showTextResult("second", pasteboard);
    QPointer<QWidget> second = secondView->window();
    EXPECT_EQ(currentTextWindow(), second.data());
    EXPECT_EQ(secondView->text(), "second");
    EXPECT_TRUE(waitUntil([&] { return !first || !first->isVisible(); }));

    // The translate button hands the text on as it stands, then the window closes.
    QStringList translated;
    QObject::connect(secondView, &TextResultView::translateRequested, [&](const QString& text) {
        translated.append(text);
        EXPECT_TRUE(second->isVisible());
    });
    secondView->editor()->setPlainText("second, edited");
    secondView->translateButton()->click();
    EXPECT_EQ(translated, QStringList{"second, edited"});
    EXPECT_FALSE(second->isVisible());

    // Escape is the close button.
    TextResultView* thirdView = showTextResult("third", pasteboard);
    QWidget* third = thirdView->window();
    third->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return third->isActiveWindow(); }));
    QTest::keyClick(thirdView->editor(), Qt::Key_Escape);
    EXPECT_FALSE(third->isVisible());
}

// The recognised text is light on the window's dark well, as drawn and as the editor's
// colours say (the caret takes the text's colour), whether the window is active or not.
TEST(TextResultView, TextAndCaretStandOutOnTheDarkWell)
{
    Pasteboard pasteboard(QGuiApplication::clipboard());
    TextResultView* view
        = showTextResult(QString(6, QChar(0x2588)) + QStringLiteral("\nIlI Xin chào"), pasteboard);
    QWidget* window = view->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QPlainTextEdit* editor = view->editor();
    const QImage shot = window->grab().toImage();
    const QRect area(editor->viewport()->mapTo(window, QPoint()), editor->viewport()->size());
    ASSERT_FALSE(area.isEmpty());

    // The well where no text is: the editor's bottom right corner. It stays dark.
    const QColor well = shot.pixelColor(area.bottomRight() - QPoint(3, 3));
    EXPECT_LT(luminance(well), 0.05) << well.name().toStdString();
    // Inside the third full block of the first line, away from the caret.
    QTextCursor third(editor->document());
    third.setPosition(2);
    const QRect before = editor->cursorRect(third);
    const QPoint inside
        = editor->viewport()->mapTo(window, QPoint(before.right() + 3, before.center().y()));
    const QColor drawn = shot.pixelColor(inside);
    EXPECT_GE(contrast(drawn, well), 4.5)
        << "text drawn " << drawn.name().toStdString() << " on " << well.name().toStdString();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        const QColor text = editor->palette().color(group, QPalette::Text);
        EXPECT_GE(contrast(text, well), 4.5) << text.name().toStdString() << " in group " << group;
    }
    window->close();
}

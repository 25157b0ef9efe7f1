#include "translate/TextResultView.h"

#include "clipboard/Pasteboard.h"
#include "core/TextLookup.h"
#include "support/TestSupport.h"
#include "translate/TextButton.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

QString clipboardText()
{
    return QGuiApplication::clipboard()->text();
}

TextResultView* viewOf(QWidget* window)
{
    return window->findChild<TextResultView*>();
}

} // namespace

TEST(TextResultView, CountsNonEmptyLinesAndCharactersAsTheTextChanges)
{
    const struct {
        QString text;
        int lines;
        int characters;
    } cases[] = {
        {"", 0, 0},
        {"a\n\nb", 2, 4},
        {"one line", 1, 8},
        {"\n\n", 0, 2},
        // Characters as people count them: a flag and a letter with its accent count once.
        {"🇻🇳 e\u0301", 1, 3},
    };
    Pasteboard pasteboard(QGuiApplication::clipboard());
    TextResultView view("", pasteboard, {}, {});
    for (const auto& c : cases) {
        view.editor()->setPlainText(c.text);
        EXPECT_EQ(view.countsLabel()->text(), L("%@ dòng · %@ ký tự", c.lines, c.characters))
            << c.text.toStdString();
    }
}

TEST(TextResultView, CopyWritesTheEditedTextUntilTheNextEdit)
{
    Pasteboard pasteboard(QGuiApplication::clipboard());
    TextResultView view("recognised", pasteboard, {}, {});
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
    QStringList translated;
    textResultTranslateHook() = [&](const QString& text) { translated.append(text); };

    QPointer<QWidget> first = showTextResult("first", pasteboard);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->size(), QSize(520, 380));
    EXPECT_EQ(first->minimumSize(), QSize(380, 240));
    EXPECT_TRUE(first->windowFlags() & Qt::WindowStaysOnTopHint);
    viewOf(first)->editor()->setPlainText("edited");

    // A second result closes the first; its edits are gone with it.
    QPointer<QWidget> second = showTextResult("second", pasteboard);
    EXPECT_EQ(currentTextWindow(), second.data());
    EXPECT_EQ(viewOf(second)->text(), "second");
    EXPECT_TRUE(waitUntil([&] { return !first || !first->isVisible(); }));

    viewOf(second)->editor()->setPlainText("second, edited");
    viewOf(second)->translateButton()->click();
    EXPECT_EQ(translated, QStringList{"second, edited"});
    EXPECT_FALSE(second->isVisible());

    // Escape is the close button.
    QWidget* third = showTextResult("third", pasteboard);
    third->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return third->isActiveWindow(); }));
    QTest::keyClick(viewOf(third)->editor(), Qt::Key_Escape);
    EXPECT_FALSE(third->isVisible());
    textResultTranslateHook() = [](const QString&) {};
}

#include "notch/TranslateTab.h"

#include "core/MainQueue.h"
#include "notch/SymbolHint.h"
#include "notch/TextTabsFixture.h"
#include "support/TestSupport.h"
#include "support/fake/FakeAccessibility.h"
#include "translate/LoopbackHttpServer.h"
#include "ui/SymbolButton.h"
#include "ui/TextButton.h"

#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace
{

// The translate tab against a translation service on loopback that answers every text
// with "<target>:<text>" after a short while.
class TranslateTabTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server.respond = [](const LoopbackHttpServer::Request& r) {
            const QString text = r.formFields().value(0).second;
            const QJsonObject answer{
                {"sentences",
                    QJsonArray{QJsonObject{{"trans", r.queryValues("tl").value(0) + u':' + text}}}},
                {"src", "en"}};
            return LoopbackHttpServer::Response{200, QJsonDocument(answer).toJson(), false, 100};
        };
        f.settings.setTargetLang("vi");
        window.resize(696, 270);
        new QVBoxLayout(&window);
    }

    TranslateTab& open()
    {
        tab = new TranslateTab(vm, {f.speech, f.pasteboard, accessibility, MainQueue::shared()});
        window.layout()->addWidget(tab);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        return *tab;
    }
    bool hintShown() const { return tab->hint()->isVisibleTo(tab); }
    bool resultShown() const { return tab->resultView()->isVisibleTo(tab); }
    QStringList requestedTexts() const
    {
        QStringList texts;
        for (const auto& r : server.requests)
            texts.append(r.formFields().value(0).second);
        return texts;
    }
    bool translated()
    {
        return waitUntil([&] { return vm.result().has_value() && !vm.loading(); });
    }

    LoopbackHttpServer server;
    TextTabsFixture f{server.baseUrl()};
    TranslateViewModel& vm = *f.model->translateVM();
    FakeAccessibility accessibility;
    QWidget window;
    TranslateTab* tab = nullptr;
};

} // namespace

TEST_F(TranslateTabTest, CtrlReturnTranslatesWhileReturnAloneBreaksTheLine)
{
    open();
    QPlainTextEdit* edit = tab->textEdit();
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_TRUE(hintShown());
    EXPECT_FALSE(resultShown());

    QTest::keyClicks(edit, "good");
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClicks(edit, "morning");
    EXPECT_EQ(vm.text(), "good\nmorning");
    // Typing alone asks nothing of the service: no request was started.
    EXPECT_FALSE(vm.loading());
    EXPECT_TRUE(server.requests.isEmpty());

    QTest::keyClick(edit, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(edit->toPlainText(), "good\nmorning");
    // While the request runs, the result view shows its placeholder instead of the hint.
    EXPECT_TRUE(vm.loading());
    EXPECT_TRUE(resultShown());
    EXPECT_FALSE(hintShown());
    EXPECT_EQ(tab->resultView()->shown(), TranslateResultView::Shown::placeholder);
    ASSERT_TRUE(translated());
    EXPECT_EQ(tab->resultView()->shown(), TranslateResultView::Shown::result);
    EXPECT_EQ(tab->resultView()->translationLabel()->text(), "vi:good\nmorning");
    EXPECT_EQ(requestedTexts(), QStringList({"good\nmorning"}));
}

TEST_F(TranslateTabTest, PasteFillsTheBoxAndTranslatesButIgnoresImages)
{
    open();
    auto* image = new QMimeData;
    image->setImageData(QImage(4, 4, QImage::Format_RGB32));
    QGuiApplication::clipboard()->setMimeData(image);
    QTest::mouseClick(tab->pasteButton(), Qt::LeftButton);
    EXPECT_TRUE(vm.text().isEmpty());
    EXPECT_FALSE(vm.loading());

    QGuiApplication::clipboard()->setText("from the clipboard");
    QTest::mouseClick(tab->pasteButton(), Qt::LeftButton);
    EXPECT_EQ(tab->textEdit()->toPlainText(), "from the clipboard");
    ASSERT_TRUE(translated());
    EXPECT_EQ(vm.result()->translated, "vi:from the clipboard");
    EXPECT_TRUE(resultShown());
}

TEST_F(TranslateTabTest, ClearEmptiesTheBoxAndBringsTheHintBack)
{
    open();
    EXPECT_FALSE(tab->clearButton()->isVisibleTo(tab));
    QTest::keyClicks(tab->textEdit(), "h");
    EXPECT_TRUE(tab->clearButton()->isVisibleTo(tab));
    QTest::mouseClick(tab->translateButton(), Qt::LeftButton);
    ASSERT_TRUE(translated());
    EXPECT_TRUE(resultShown());

    QTest::mouseClick(tab->clearButton(), Qt::LeftButton);
    EXPECT_TRUE(vm.text().isEmpty());
    EXPECT_TRUE(tab->textEdit()->toPlainText().isEmpty());
    EXPECT_FALSE(vm.result());
    EXPECT_FALSE(tab->clearButton()->isVisibleTo(tab));
    EXPECT_TRUE(hintShown());
    EXPECT_FALSE(resultShown());
}

TEST_F(TranslateTabTest, ATextHandedInShowsWithItsTranslationAndLeavesTheFocus)
{
    // First in the window's focus chain: where the keyboard goes unless the tab takes it.
    QLineEdit elsewhere(&window);
    window.layout()->addWidget(&elsewhere);
    vm.setText("handed in");
    open();
    ASSERT_TRUE(translated());
    EXPECT_TRUE(elsewhere.hasFocus());
    tab->hide();
    tab->show();
    EXPECT_TRUE(elsewhere.hasFocus());
    EXPECT_EQ(tab->textEdit()->toPlainText(), "handed in");
    EXPECT_TRUE(resultShown());

    // A later hand-over replaces the text in the box.
    vm.setText("another");
    EXPECT_EQ(tab->textEdit()->toPlainText(), "another");
}

TEST_F(TranslateTabTest, QuickTranslateSelectsTheOldTextSoThatTypingReplacesIt)
{
    QLineEdit elsewhere(&window);
    window.layout()->addWidget(&elsewhere);
    vm.setText("old text");
    open();
    ASSERT_TRUE(translated());
    ASSERT_TRUE(elsewhere.hasFocus());

    tab->readyForTyping();
    QPlainTextEdit* edit = tab->textEdit();
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->textCursor().selectedText(), "old text");
    QTest::keyClicks(edit, "new");
    EXPECT_EQ(vm.text(), "new");

    // Asked while the tab is hidden, it happens as the tab shows; a text handed in
    // meanwhile is shown instead, with the keyboard left where it is.
    tab->hide();
    elsewhere.setFocus();
    tab->readyForTyping();
    tab->show();
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->textCursor().selectedText(), "new");
    tab->hide();
    elsewhere.setFocus();
    tab->readyForTyping();
    vm.setText("handed in");
    tab->show();
    EXPECT_TRUE(elsewhere.hasFocus());
}

TEST_F(TranslateTabTest, ANewTranslationIsShownFromItsTop)
{
    QString lines;
    for (int i = 0; i < 60; ++i)
        lines += QStringLiteral("line %1\n").arg(i);
    vm.setText(lines);
    open();
    ASSERT_TRUE(translated());
    QScrollBar* bar = tab->resultScrollArea()->verticalScrollBar();
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0; }));
    bar->setValue(bar->maximum());

    vm.setText(lines + "more");
    EXPECT_EQ(bar->value(), 0);
    ASSERT_TRUE(translated());
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(TranslateTabTest, ALongTextHandedInOpensAtOnceAndStaysWhole)
{
    open();
    for (const int lineLength : {0, 99}) {
        SCOPED_TRACE(lineLength);
        const QString text = longText(1'000'000, lineLength, false);
        const qint64 longest = longestStep({
            [&] { vm.setTextOnly(text); },
            [&] { window.grab(); },
        });
        EXPECT_LT(longest, 1000);
        // The box hands its text back to the model at every change: whole, or the model
        // would now hold another.
        EXPECT_TRUE(vm.text() == text);
        QTest::keyClick(tab->textEdit(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(tab->textEdit(), "!");
        EXPECT_TRUE(vm.text() == text + u'!');
    }
}

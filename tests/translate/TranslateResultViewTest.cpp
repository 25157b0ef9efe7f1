#include "core/TextLookup.h"
#include "translate/BusySpinner.h"
#include "translate/PopupFixture.h"
#include "translate/RunsLabel.h"
#include "translate/TermChip.h"
#include "translate/TranslateViewKit.h"
#include "ui/SymbolButton.h"
#include "ui/TextButton.h"

#include <QAccessible>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace
{

using Shown = TranslateResultView::Shown;

class TranslateResultViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(f.dir.isValid());
        vm.reset(f.newViewModel());
        view = std::make_unique<TranslateResultView>(*vm, true, false, f.resultServices());
        view->resize(372, 400);
        view->show();
    }

    void translate(const QString& text)
    {
        vm->setText(text);
        ASSERT_TRUE(PopupFixture::settled(*vm));
    }
    bool spinning() const { return view->spinner()->isVisible(); }
    QString clipboardText() const { return QGuiApplication::clipboard()->text(); }

    PopupFixture f;
    std::unique_ptr<TranslateViewModel> vm;
    std::unique_ptr<TranslateResultView> view;
};

// Accessibility that cannot be switched on: a desktop without the AT-SPI launcher.
struct RefusingAccessibility final : Accessibility {
    bool isTrusted() override { return false; }
    void enable(QObject*, Enabled done) override
    {
        if (done)
            done(false);
    }
};

} // namespace

TEST_F(TranslateResultViewTest, FollowsTheModelThroughItsStates)
{
    EXPECT_EQ(view->shown(), Shown::nothing);
    EXPECT_FALSE(spinning());
    EXPECT_EQ(
        view->sourceLanguageLabel()->text(), Language::flagFor("auto") + " " + L("Tự nhận diện"));

    f.answers.insert("slow", PopupFixture::silence());
    vm->setText("slow");
    EXPECT_EQ(view->shown(), Shown::placeholder);
    EXPECT_TRUE(spinning());

    translate("hello");
    EXPECT_EQ(view->shown(), Shown::result);
    EXPECT_FALSE(spinning());
    EXPECT_EQ(view->translationLabel()->text(), "vi:hello");
    EXPECT_EQ(view->sourceLanguageLabel()->text(),
        Language::flagFor("en") + " " + Language::nameFor("en"));
    EXPECT_EQ(
        view->targetMenuButton()->text(), Language::flagFor("vi") + " " + Language::nameFor("vi"));

    // A new text shows at once above the previous result, which waits under the spinner.
    f.answers.insert("again", PopupFixture::silence());
    vm->setText("again");
    EXPECT_EQ(view->shown(), Shown::result);
    EXPECT_TRUE(spinning());
    EXPECT_EQ(view->sourceLabel()->text(), "again");
    EXPECT_EQ(view->translationLabel()->text(), "vi:hello");

    // A failure replaces the result; trying again shows it under the spinner once more.
    f.answers.insert("again", PopupFixture::failure());
    translate("again");
    EXPECT_EQ(view->shown(), Shown::error);
    EXPECT_EQ(
        view->errorLabel()->text(), L("Dịch vụ dịch đang báo lỗi (mã %@). Thử lại sau.", "500"));
    f.answers.insert("again", PopupFixture::silence());
    view->retryButton()->click();
    EXPECT_EQ(view->shown(), Shown::result);
    EXPECT_TRUE(spinning());
    EXPECT_EQ(f.server.requests.last().formFields().value(0).second, "again");

    // The accessibility card replaces everything, old result or not.
    vm->setNeedsPermission(true);
    EXPECT_EQ(view->shown(), Shown::permission);
    EXPECT_FALSE(view->sourceLabel()->isVisible());
    EXPECT_FALSE(view->targetMenuButton()->isVisible());
    EXPECT_TRUE(view->permissionButton()->isVisible());
}

TEST_F(TranslateResultViewTest, RetryWithoutAnEarlierResultShowsThePlaceholder)
{
    f.answers.insert("down", PopupFixture::failure());
    translate("down");
    EXPECT_EQ(view->shown(), Shown::error);
    f.answers.insert("down", PopupFixture::silence());
    view->retryButton()->click();
    EXPECT_EQ(view->shown(), Shown::placeholder);
}

TEST_F(TranslateResultViewTest, ResultShowsTermsAndDefinitionsWithinTheirLimits)
{
    f.answers.insert("hello", PopupFixture::fullAnswer("xin chào", 6, 10, 3));
    translate("hello");
    ASSERT_EQ(view->shown(), Shown::result);
    EXPECT_EQ(view->translationLabel()->text(), "xin chào");
    EXPECT_EQ(view->translationLabel()->font().pixelSize(), 17);
    ASSERT_TRUE(view->targetPhoneticLabel());
    EXPECT_EQ(view->targetPhoneticLabel()->text(), "sin chao");
    EXPECT_TRUE(view->sourcePhoneticLabel()->isVisible());
    EXPECT_EQ(view->sourcePhoneticLabel()->text(), QString::fromUtf8("/\u2060heh-loh\u2060/"));

    const QList<QLabel*> entries = view->entryLabels();
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[0]->text(), L("Danh từ").toUpper());
    EXPECT_EQ(entries[1]->text(), L("Động từ").toUpper());
    const QList<TermChip*> chips = view->chips();
    ASSERT_EQ(chips.size(), 4 * 8);
    EXPECT_EQ(chips[7]->term(), "term0.7");
    EXPECT_EQ(view->definitionTexts(),
        QStringList({L("Danh từ").toLower() + "  gloss 0", L("Danh từ").toLower() + "  gloss 1",
            L("Danh từ").toLower() + "  gloss 2"}));
    EXPECT_EQ(view->exampleTexts(), QStringList{"“an example”"});

    // The compact form: fewer entries and terms, no definitions.
    TranslateResultView compact(*vm, false, true, f.resultServices());
    EXPECT_EQ(compact.entryLabels().size(), 2);
    EXPECT_EQ(compact.chips().size(), 2 * 6);
    EXPECT_TRUE(compact.definitionTexts().isEmpty());
    EXPECT_EQ(compact.sourceLabel(), nullptr);
}

TEST_F(TranslateResultViewTest, SourceSizeLinesAndShowMoreFollowItsLength)
{
    const struct {
        const char* name;
        QString text;
        bool withResult;
        int pixelSize;
        int lines;
        bool expandable;
    } cases[] = {
        {"three words", "one two three", false, 19, 2, false},
        {"four words", "one two three four", false, 13, 4, false},
        // Before a result only spaces separate words; the result's test rejects line breaks.
        {"three lines before the result", "one\ntwo\nthree", false, 19, 2, false},
        {"three lines after the result", "one\ntwo\nthree", true, 13, 4, false},
        {"220 characters", "a b c " + QString(214, u'x'), false, 13, 4, false},
        {"221 characters", "a b c " + QString(215, u'x'), false, 13, 4, true},
    };
    for (const auto& c : cases) {
        f.answers.insert(c.text,
            c.withResult ? PopupFixture::answer(
                QJsonObject{{"sentences", QJsonArray{QJsonObject{{"trans", "x"}}}}})
                         : PopupFixture::silence());
        vm->setResult(std::nullopt);
        vm->setText(c.text);
        if (c.withResult) {
            ASSERT_TRUE(PopupFixture::settled(*vm)) << c.name;
        }
        EXPECT_EQ(view->sourceLabel()->font().pixelSize(), c.pixelSize) << c.name;
        EXPECT_EQ(view->sourceLineLimit(), c.lines) << c.name;
        EXPECT_EQ(view->expandButton()->isVisibleTo(view.get()), c.expandable) << c.name;
    }

    EXPECT_EQ(view->expandButton()->text(), L("Xem thêm"));
    view->expandButton()->click();
    EXPECT_TRUE(vm->expandedSource());
    EXPECT_EQ(view->sourceLineLimit(), 0);
    EXPECT_EQ(view->expandButton()->text(), L("Thu gọn"));
}

TEST_F(TranslateResultViewTest, ChipCopiesItsTermAndSaysSoUntilTheFirstClickExpires)
{
    f.answers.insert("hello", PopupFixture::fullAnswer("xin chào", 1, 2, 0));
    translate("hello");
    TermChip* chip = view->chips().value(1);
    ASSERT_TRUE(chip);

    QTest::mouseClick(chip, Qt::LeftButton);
    EXPECT_EQ(clipboardText(), "term0.1");
    EXPECT_EQ(chip->shownText(), L("Đã chép"));
    f.queue.advance(500);
    QTest::mouseClick(chip, Qt::LeftButton);
    f.queue.advance(399);
    EXPECT_TRUE(chip->copied());
    f.queue.advance(1);
    EXPECT_FALSE(chip->copied());
    EXPECT_EQ(chip->shownText(), "term0.1");
}

TEST_F(TranslateResultViewTest, ButtonsSpeakCopyAndChooseTheTarget)
{
    // Before any result the source is spoken as English.
    f.answers.insert("hello", PopupFixture::silence());
    vm->setText("hello");
    view->speakSourceButton()->click();
    ASSERT_EQ(f.synth.spoken.size(), 1);
    EXPECT_EQ(f.synth.spoken[0].text, "hello");

    f.answers.remove("hello");
    translate("hello");
    view->speakTranslationButton()->click();
    EXPECT_EQ(f.synth.spoken.last().text, "vi:hello");

    view->copyButton()->click();
    EXPECT_EQ(clipboardText(), "vi:hello");
    EXPECT_EQ(view->copyButton()->symbol(), "checkmark");
    EXPECT_EQ(view->copyButton()->symbolColor(),
        TranslateViewKit::color(TranslateViewKit::Tone::green, view->palette()));

    // The menu: target, chosen by hand, translated at once.
    QAction* japanese = nullptr;
    for (QAction* action : view->targetMenuButton()->menu()->actions()) {
        if (action->text() == Language::flagFor("ja") + "  " + Language::nameFor("ja"))
            japanese = action;
    }
    ASSERT_TRUE(japanese);
    japanese->trigger();
    EXPECT_EQ(vm->target(), "ja");
    EXPECT_TRUE(vm->manualTarget());
    ASSERT_TRUE(PopupFixture::settled(*vm));
    EXPECT_EQ(f.server.requests.last().queryValues("tl"), QStringList{"ja"});
    EXPECT_EQ(view->translationLabel()->text(), "ja:hello");
}

TEST_F(TranslateResultViewTest, PermissionButtonSwitchesAccessibilityOnAndSaysWhatFollows)
{
    vm->setNeedsPermission(true);
    EXPECT_FALSE(view->permissionNote()->isVisible());
    view->permissionButton()->click();
    EXPECT_EQ(f.accessibility.enableCalls, 1);
    EXPECT_TRUE(view->permissionNote()->isVisible());
    EXPECT_TRUE(view->permissionNote()->text().startsWith(L("Đã cấp quyền Trợ năng")));

    RefusingAccessibility refusing;
    TranslateResultView::Services services = f.resultServices();
    TranslateResultView other(
        *vm, true, false, {services.speech, services.pasteboard, refusing, services.queue});
    other.show();
    other.permissionButton()->click();
    EXPECT_EQ(other.permissionNote()->text(), L("Chưa cấp quyền Trợ năng"));

    // The next translation clears the card, and its note with it.
    translate("hello");
    EXPECT_EQ(view->shown(), Shown::result);
    EXPECT_FALSE(view->permissionNote()->isVisible());
}

TEST_F(TranslateResultViewTest, DrawingTheViewLeavesTheClosedLanguageMenuAlone)
{
    // Panels fade by rendering themselves; a closed menu among the children would be
    // laid out at the first fade, with a fallback font loaded for every script it shows.
    QMenu* menu = view->targetMenuButton()->menu();
    ASSERT_TRUE(menu);
    EventCount resizes(menu, QEvent::Resize);
    view->grab();
    EXPECT_EQ(resizes.count, 0);
    EXPECT_FALSE(menu->actions().isEmpty());
}

// A screen reader reads the spelling and the definitions as it reads any label: as static
// text named by what is shown, without the invisible joiners that keep the slashes on the
// spelling's lines.
TEST_F(TranslateResultViewTest, ScreenReadersReadTheSpellingAndTheDefinitions)
{
    f.answers.insert("hello", PopupFixture::fullAnswer("xin chào", 6, 10, 3));
    translate("hello");
    ASSERT_EQ(view->shown(), Shown::result);
    QAccessibleInterface* spelling
        = QAccessible::queryAccessibleInterface(view->sourcePhoneticLabel());
    ASSERT_TRUE(spelling);
    EXPECT_EQ(spelling->role(), QAccessible::StaticText);
    EXPECT_EQ(spelling->text(QAccessible::Name), QStringLiteral("/heh-loh/"));
    const auto glosses = view->findChildren<RunsLabel*>(QStringLiteral("gloss"));
    ASSERT_FALSE(glosses.isEmpty());
    QAccessibleInterface* gloss = QAccessible::queryAccessibleInterface(glosses.first());
    ASSERT_TRUE(gloss);
    EXPECT_EQ(gloss->role(), QAccessible::StaticText);
    EXPECT_EQ(gloss->text(QAccessible::Name), view->definitionTexts().first());
}

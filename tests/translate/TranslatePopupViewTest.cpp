#include "core/TextLookup.h"
#include "support/Contrast.h"
#include "translate/FooterButton.h"
#include "translate/PopupFixture.h"
#include "translate/PopupState.h"
#include "translate/RunsLabel.h"
#include "translate/TermChip.h"
#include "translate/TranslateResultView.h"
#include "translate/TranslateViewKit.h"
#include "ui/SymbolButton.h"
#include "ui/TextLayout.h"
#include "ui/VisualEffect.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <QUrlQuery>
#include <cmath>
#include <gtest/gtest.h>

namespace
{

class TranslatePopupViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(f.dir.isValid());
        vm.reset(f.newViewModel());
        view = std::make_unique<TranslatePopupView>(*vm, state, f.popupServices());
        QObject::connect(view.get(), &TranslatePopupView::sizeNeeded,
            [this](const QSizeF& size) { sizes.append(size); });
        view->measure();
        view->resize(view->reportedSize().toSize());
        view->show();
    }

    // Header and footer: what the card adds to its scroll area, margin included.
    qreal chrome() const { return view->reportedSize().height() - view->scrollHeight(); }

    PopupFixture f;
    std::unique_ptr<TranslateViewModel> vm;
    PopupState state;
    std::unique_ptr<TranslatePopupView> view;
    QList<QSizeF> sizes;
};

} // namespace

TEST_F(TranslatePopupViewTest, ReportsItsSizeAsTheContentGrowsBetweenTheLimits)
{
    ASSERT_EQ(sizes.size(), 1);
    EXPECT_EQ(view->reportedSize().width(), 436);
    const qreal chromeHeight = chrome();
    const qreal empty = view->contentHeight();
    EXPECT_GT(chromeHeight, 36);
    EXPECT_EQ(view->cardRect(), QRectF(18, 18, 400, view->reportedSize().height() - 36));

    // A translation with a dictionary: taller, still without scrolling.
    f.answers.insert("hello", PopupFixture::fullAnswer("xin chào", 2, 4, 1));
    vm->setText("hello");
    ASSERT_TRUE(PopupFixture::settled(*vm));
    // The card measures itself once the new content is laid out.
    ASSERT_TRUE(waitUntil([&] { return view->contentHeight() > empty; }));
    const qreal withResult = view->contentHeight();
    EXPECT_LE(withResult, TranslatePopupView::kMaxScroll);
    EXPECT_EQ(view->scrollHeight(), qRound(withResult));
    EXPECT_FALSE(view->scrollIndicatorsShown());
    EXPECT_EQ(chrome(), chromeHeight);

    // A long text shown in full: the scroll area stops at 420 and scrolls.
    QString longText;
    for (int i = 0; i < 300; ++i)
        longText += QStringLiteral("word%1 ").arg(i);
    vm->setText(longText);
    vm->setExpandedSource(true);
    ASSERT_TRUE(waitUntil([&] { return view->contentHeight() > TranslatePopupView::kMaxScroll; }));
    EXPECT_EQ(view->scrollHeight(), 420);
    EXPECT_TRUE(view->scrollIndicatorsShown());
    EXPECT_EQ(view->reportedSize(), QSizeF(436, chromeHeight + 420));
    EXPECT_EQ(sizes.last(), view->reportedSize());

    // Measuring again without a change reports nothing (after any measure still queued).
    QCoreApplication::processEvents();
    const qsizetype reports = sizes.size();
    view->measure();
    EXPECT_EQ(sizes.size(), reports);
}

TEST_F(TranslatePopupViewTest, ANewTranslationIsShownFromItsTop)
{
    QString longText;
    for (int i = 0; i < 300; ++i)
        longText += QStringLiteral("word%1 ").arg(i);
    vm->setText(longText);
    ASSERT_TRUE(PopupFixture::settled(*vm));
    ASSERT_TRUE(waitUntil([&] { return view->contentHeight() > TranslatePopupView::kMaxScroll; }));
    QScrollBar* bar = view->scrollArea()->verticalScrollBar();
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0; }));
    bar->setValue(bar->maximum());

    vm->setText(longText + "again");
    EXPECT_EQ(bar->value(), 0);
    ASSERT_TRUE(PopupFixture::settled(*vm));
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(TranslatePopupViewTest, AReplyOfAnyLengthFitsTheCardAndEachLongTextStaysReachable)
{
    // Far under the reply limit, and without a space: the hardest text to wrap, as every
    // line must break inside it.
    QString huge;
    while (huge.size() < 100'000)
        huge += QStringLiteral("abcdefghij");
    const auto reply = [](const QJsonObject& translit, const QJsonObject& dict,
                           const QJsonObject& gloss) {
        return PopupFixture::answer(QJsonObject{
            {"sentences", QJsonArray{QJsonObject{{"trans", "xin chào"}}, translit}},
            {"src", "en"},
            {"dict", QJsonArray{dict}},
            {"definitions", QJsonArray{QJsonObject{{"pos", "noun"}, {"entry", QJsonArray{gloss}}}}},
        });
    };
    const QJsonObject shortTranslit{{"src_translit", "heh-loh"}};
    const QJsonObject shortDict{{"pos", "noun"}, {"terms", QJsonArray{"chào"}}};
    const QJsonObject shortGloss{{"gloss", "a greeting"}, {"example", "hello there"}};
    const struct {
        const char* source;
        LoopbackHttpServer::Response answer;
    } cases[] = {
        {"definition", reply(shortTranslit, shortDict, {{"gloss", huge}})},
        {"example", reply(shortTranslit, shortDict, {{"gloss", "a greeting"}, {"example", huge}})},
        {"term", reply(shortTranslit, {{"pos", "noun"}, {"terms", QJsonArray{huge}}}, shortGloss)},
        {"part of speech",
            reply(shortTranslit, {{"pos", huge}, {"terms", QJsonArray{"chào"}}}, shortGloss)},
        {"spelling", reply({{"src_translit", huge}}, shortDict, shortGloss)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        f.answers.insert(c.source, c.answer);
        vm->setText(c.source);
        ASSERT_TRUE(PopupFixture::settled(*vm));
        // The card measures itself and paints once the result is in: nothing of it runs past
        // its right edge, however long the text without a space.
        QCoreApplication::processEvents();
        view->grab();
        QCoreApplication::processEvents();
        EXPECT_LE(view->resultView()->width(), view->scrollArea()->viewport()->width());
    }

    // The long spelling wraps within the card, its slashes kept with its first and last
    // letters: neither stands alone on a line, and the closing one is there.
    vm->setText("spelling");
    ASSERT_TRUE(PopupFixture::settled(*vm));
    view->grab();
    TranslateResultView* result = view->resultView();
    const RunsLabel* spelling = result->sourcePhoneticLabel();
    ASSERT_TRUE(spelling->isVisible());
    EXPECT_LE(spelling->mapTo(view.get(), QPoint(spelling->width(), 0)).x(), view->width());
    const QString shown = spelling->text();
    EXPECT_TRUE(shown.startsWith(u'/') && shown.endsWith(u'/')) << shown.left(20).toStdString();
    QTextLayout lines(shown, spelling->font());
    lines.setTextOption(TextLayout::wrapOption());
    QList<int> lengths;
    TextLayout::layOut(lines, spelling->width(), [&](QTextLine& line) {
        lengths << line.textLength();
        return true;
    });
    ASSERT_GE(lengths.size(), 2);
    EXPECT_GT(lengths.first(), 2);
    EXPECT_GT(lengths.last(), 2);
    EXPECT_EQ(spelling->heightForWidth(spelling->width()), spelling->height());

    // What is shown of the long texts is bounded, and the rest is a click away: the
    // definition shows whole after "Show more", and the card scrolls to its end; the term
    // is copied whole.
    vm->setText("definition");
    ASSERT_TRUE(PopupFixture::settled(*vm));
    ASSERT_EQ(result->definitionTexts().size(), 1);
    EXPECT_LE(result->definitionTexts().first().size(), 2 * TranslateViewKit::kShownLength);
    ASSERT_EQ(result->definitionMoreButtons().size(), 1);
    result->definitionMoreButtons().first()->click();
    view->grab();
    QCoreApplication::processEvents();
    EXPECT_TRUE(result->definitionTexts().first().endsWith(huge));
    const auto glosses = result->findChildren<RunsLabel*>(QStringLiteral("gloss"));
    ASSERT_EQ(glosses.size(), 1);
    const RunsLabel* gloss = glosses.first();
    // Laid out whole, at its full height.
    EXPECT_TRUE(waitUntil([&] { return gloss->height() == gloss->heightForWidth(gloss->width()); }))
        << gloss->height() << " of " << gloss->heightForWidth(gloss->width());
    QScrollBar* bar = view->scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    const QWidget* viewport = view->scrollArea()->viewport();
    const int glossEnd = gloss->mapTo(viewport, QPoint(0, gloss->height())).y();
    EXPECT_GT(glossEnd, 0);
    EXPECT_LE(glossEnd, viewport->height());
    result->definitionMoreButtons().first()->click();
    EXPECT_LE(result->definitionTexts().first().size(), 2 * TranslateViewKit::kShownLength);

    vm->setText("term");
    ASSERT_TRUE(PopupFixture::settled(*vm));
    ASSERT_EQ(result->chips().size(), 1);
    EXPECT_LT(result->chips().first()->sizeHint().width(), view->width());
    result->chips().first()->click();
    EXPECT_TRUE(QGuiApplication::clipboard()->text() == huge);
}

TEST_F(TranslatePopupViewTest, PinButtonShowsAndTogglesTheSharedState)
{
    EXPECT_EQ(view->pinButton()->symbol(), "pin");
    EXPECT_FALSE(view->pinButton()->active());
    view->pinButton()->click();
    EXPECT_TRUE(state.pinned());
    EXPECT_EQ(view->pinButton()->symbol(), "pin.fill");
    EXPECT_TRUE(view->pinButton()->active());
    view->pinButton()->click();
    EXPECT_FALSE(state.pinned());
    EXPECT_EQ(view->pinButton()->symbol(), "pin");
}

namespace
{
QPalette desktopLook(const QColor& window, const QColor& text)
{
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    return palette;
}
} // namespace

TEST_F(TranslatePopupViewTest, EverySymbolButtonStandsOutOnALightOrDarkDesktop)
{
    f.answers.insert("hello", PopupFixture::fullAnswer("xin chào", 1, 2, 1));
    vm->setText("hello");
    ASSERT_TRUE(PopupFixture::settled(*vm));
    ASSERT_TRUE(waitUntil([&] { return view->findChildren<SymbolButton*>().size() >= 6; }));
    const auto* card = view->findChild<VisualEffect*>();
    ASSERT_NE(card, nullptr);
    const QPalette desktop = QApplication::palette();
    const auto restore = qScopeGuard([&desktop] { QApplication::setPalette(desktop); });

    const struct {
        const char* look;
        QPalette palette;
    } looks[] = {
        {"light", desktopLook(QColor(239, 239, 239), Qt::black)},
        {"dark", desktopLook(QColor(45, 45, 45), Qt::white)},
    };
    for (const auto& look : looks) {
        SCOPED_TRACE(look.look);
        // The desktop changes its look while the popup is open.
        QApplication::setPalette(look.palette);
        QCoreApplication::processEvents();
        QColor background = card->fillColor();
        background.setAlphaF(1);
        const QList<SymbolButton*> buttons = view->findChildren<SymbolButton*>();
        QStringList symbols;
        for (const SymbolButton* button : buttons) {
            symbols.append(button->symbol());
            const SymbolButton::Look& l = button->look();
            EXPECT_GE(contrast(over(l.symbol, background), background), 3)
                << button->symbol().toStdString();
            // Under the mouse, over its highlight, which shows on the card too.
            const QColor hovered = over(l.hoverFill, background);
            EXPECT_GE(contrast(over(l.hoverSymbol.value_or(l.symbol), hovered), hovered), 3)
                << button->symbol().toStdString();
            EXPECT_GE(contrast(hovered, background), 1.1) << button->symbol().toStdString();
        }
        for (const char* symbol : {"pin", "xmark", "speaker.wave.2.fill", "arrow.left.arrow.right",
                 "speaker.wave.2", "doc.on.doc"})
            EXPECT_TRUE(symbols.contains(QString::fromUtf8(symbol))) << symbol;
    }
}

TEST_F(TranslatePopupViewTest, FooterButtonsActAndShowTheirCheckMarkForASecond)
{
    // Nothing to save yet: no note, but the check mark all the same.
    view->notesButton()->click();
    EXPECT_TRUE(f.notes.notes().isEmpty());
    EXPECT_EQ(view->notesButton()->shownSymbol(), "checkmark");
    f.queue.advance(999);
    EXPECT_TRUE(view->notesButton()->done());
    f.queue.advance(1);
    EXPECT_EQ(view->notesButton()->shownSymbol(), "note.text.badge.plus");

    vm->setText("hello");
    ASSERT_TRUE(PopupFixture::settled(*vm));
    view->notesButton()->click();
    ASSERT_EQ(f.notes.notes().size(), 1);
    EXPECT_EQ(f.notes.notes()[0].body, "hello\n→ vi:hello");

    // The web page for the current text in the target chosen in the menu.
    vm->setTarget("fr");
    view->webButton()->click();
    ASSERT_EQ(f.opened.size(), 1);
    const QUrlQuery query(f.opened[0]);
    EXPECT_EQ(query.queryItemValue("tl"), "fr");
    EXPECT_EQ(query.queryItemValue("text"), "hello");
    EXPECT_TRUE(view->webButton()->done());

    int notch = 0;
    int closes = 0;
    QObject::connect(view.get(), &TranslatePopupView::notchClicked, [&] { ++notch; });
    QObject::connect(view.get(), &TranslatePopupView::closeClicked, [&] { ++closes; });
    view->notchButton()->click();
    view->closeButton()->click();
    EXPECT_EQ(notch, 1);
    EXPECT_EQ(closes, 1);
}

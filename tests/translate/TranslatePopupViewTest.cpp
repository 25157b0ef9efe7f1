#include "core/TextLookup.h"
#include "support/Contrast.h"
#include "translate/FooterButton.h"
#include "translate/PopupFixture.h"
#include "translate/PopupState.h"
#include "ui/SymbolButton.h"
#include "ui/VisualEffect.h"

#include <QApplication>
#include <QCoreApplication>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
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

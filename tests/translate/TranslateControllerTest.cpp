#include "support/UserInput.h"
#include "translate/FooterButton.h"
#include "translate/PopupFixture.h"
#include "translate/PopupState.h"
#include "translate/TranslateBubbleIcon.h"
#include "ui/FloatingPanel.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

namespace
{

class TranslateControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(f.dir.isValid());
        controller
            = std::make_unique<TranslateController>(f.controllerServices(), f.newViewModel());
    }

    FloatingPanel* bubble() const { return controller->bubblePanel(); }
    FloatingPanel* popup() const { return controller->popupPanel(); }
    bool bubbleGone() const
    {
        return waitUntil([this] { return !bubble()->isVisible(); }, 10000);
    }
    // Waits until every animation of the bubble has run to its end: a fade out that was
    // not called off has hidden it by then.
    bool bubbleAtRest() const
    {
        return waitUntil(
            [this] {
                const auto animations = bubble()->findChildren<QAbstractAnimation*>();
                return std::none_of(animations.cbegin(), animations.cend(),
                    [](auto* a) { return a->state() == QAbstractAnimation::Running; });
            },
            10000);
    }
    // Opens the popup on a finished translation of "hello".
    void openPopup(QPoint at = {500, 400})
    {
        controller->show("hello", at);
        ASSERT_TRUE(PopupFixture::settled(controller->viewModel()));
    }
    void hover(bool inside)
    {
        if (inside) {
            QEnterEvent enter(QPointF(17, 17), QPointF(17, 17), QPointF(17, 17));
            QApplication::sendEvent(controller->bubbleView(), &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(controller->bubbleView(), &leave);
        }
    }
    void sendMouse(QWidget* to, QEvent::Type type, QPoint global, Qt::MouseButtons buttons)
    {
        const QPointF local = to->mapFromGlobal(QPointF(global));
        QMouseEvent event(type, local, local, QPointF(global),
            type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(to, &event);
    }

    PopupFixture f;
    std::unique_ptr<TranslateController> controller;
};

} // namespace

TEST_F(TranslateControllerTest, SelectionIsAnsweredByTheTriggerMode)
{
    const struct {
        TriggerMode mode;
        bool bubble;
        bool popup;
    } cases[] = {
        {TriggerMode::icon, true, false},
        {TriggerMode::instant, false, true},
        {TriggerMode::hotkey, false, false},
    };
    for (const auto& c : cases) {
        const QString mode = TriggerModes::rawValue(c.mode);
        f.settings.setTriggerMode(c.mode);
        controller->handleSelection("hello", {500, 400});
        EXPECT_EQ(bubble()->isVisible(), c.bubble) << mode.toStdString();
        EXPECT_EQ(popup()->isVisible(), c.popup) << mode.toStdString();
        if (c.bubble) {
            EXPECT_EQ(bubble()->geometry(), QRect(508, 406, 34, 34));
            EXPECT_EQ(controller->pendingText(), "hello");
        }
        if (c.popup) {
            EXPECT_EQ(controller->viewModel().text(), "hello");
        }
        controller->close();
        controller->mouseDown({-1000, -1000});
        ASSERT_TRUE(bubbleGone());
    }
}

TEST_F(TranslateControllerTest, BubbleHidesBySelfUnlessTheMouseIsOnIt)
{
    controller->handleSelection("hello", {500, 400});
    ASSERT_TRUE(waitUntil([&] { return bubble()->windowOpacity() == 1.0; }));
    f.queue.advance(5999);
    EXPECT_TRUE(bubble()->isVisible());
    f.queue.advance(1);
    EXPECT_TRUE(bubbleGone());

    controller->handleSelection("hello", {500, 400});
    hover(true);
    EXPECT_TRUE(controller->bubbleView()->hovered());
    f.queue.advance(10000);
    EXPECT_TRUE(bubble()->isVisible());
    hover(false);
    f.queue.advance(2499);
    EXPECT_TRUE(bubble()->isVisible());
    f.queue.advance(1);
    EXPECT_TRUE(bubbleGone());
}

TEST_F(TranslateControllerTest, NewSelectionDuringTheFadeOutKeepsTheBubble)
{
    controller->handleSelection("hello", {500, 400});
    controller->mouseDown({100, 100});
    controller->handleSelection("world", {600, 500});
    ASSERT_TRUE(bubbleAtRest());
    EXPECT_TRUE(bubble()->isVisible());
    EXPECT_EQ(bubble()->windowOpacity(), 1.0);
    EXPECT_EQ(bubble()->geometry().topLeft(), QPoint(608, 506));
    EXPECT_EQ(controller->pendingText(), "world");
}

TEST_F(TranslateControllerTest, BubbleOpensThePopupBelowItsCorner)
{
    EXPECT_FALSE(controller->openPendingBubble());
    controller->handleSelection("", {500, 400});
    EXPECT_FALSE(controller->openPendingBubble());
    EXPECT_FALSE(popup()->isVisible());

    controller->handleSelection("hello", {500, 400});
    QTest::mouseClick(controller->bubbleView(), Qt::LeftButton);
    EXPECT_FALSE(bubble()->isVisible());
    EXPECT_TRUE(popup()->isVisible());
    EXPECT_EQ(controller->anchor(), QPoint(508, 406));
    EXPECT_EQ(popup()->geometry().topLeft(), QPoint(484, 418));
    EXPECT_EQ(controller->viewModel().text(), "hello");

    // The Shift tap's way in.
    controller->close();
    controller->handleSelection("world", {700, 300});
    EXPECT_TRUE(controller->openPendingBubble());
    EXPECT_FALSE(bubble()->isVisible());
    EXPECT_EQ(popup()->geometry().topLeft(), QPoint(708 - 24, 306 + 12));
    EXPECT_EQ(controller->viewModel().text(), "world");
}

TEST_F(TranslateControllerTest, ClicksOutsideCloseThePopupUnlessPinned)
{
    openPopup();
    const QRect g = popup()->geometry();
    controller->mouseDown(g.center());
    controller->mouseDown({g.right() + 2, g.center().y()});
    controller->mouseDown({g.center().x(), g.top() - 2});
    EXPECT_TRUE(popup()->isVisible());
    controller->mouseDown({g.right() + 3, g.center().y()});
    EXPECT_FALSE(popup()->isVisible());

    // A click in another window of this program, such as the language menu, is not a
    // click elsewhere.
    openPopup();
    QWidget menu(nullptr, Qt::Popup);
    menu.setGeometry(20, 650, 150, 100);
    menu.show();
    controller->mouseDown({60, 700});
    EXPECT_TRUE(popup()->isVisible());
    menu.hide();
    controller->mouseDown({60, 700});
    EXPECT_FALSE(popup()->isVisible());

    openPopup();
    controller->popupState().setPinned(true);
    controller->mouseDown({5, 5});
    EXPECT_TRUE(popup()->isVisible());

    // A new selection closes an unpinned popup for its bubble, and leaves a pinned one.
    controller->handleSelection("world", {900, 700});
    EXPECT_TRUE(popup()->isVisible());
    EXPECT_TRUE(bubble()->isVisible());
    controller->mouseDown(bubble()->geometry().center());
    ASSERT_TRUE(bubbleAtRest());
    EXPECT_TRUE(bubble()->isVisible());
    controller->popupState().setPinned(false);
    controller->handleSelection("again", {900, 700});
    EXPECT_FALSE(popup()->isVisible());
    controller->mouseDown({5, 5});
    EXPECT_TRUE(bubbleGone());
}

TEST_F(TranslateControllerTest, DraggingThePopupPinsItWhereTheUserPutIt)
{
    openPopup();
    const QRect before = popup()->geometry();
    QLabel* title = nullptr;
    for (QLabel* label : controller->popupView()->findChildren<QLabel*>()) {
        if (label->text() == "Velmoratix")
            title = label;
    }
    ASSERT_TRUE(title);
    const QPoint grab = title->mapToGlobal(title->rect().center());
    sendMouse(title, QEvent::MouseButtonPress, grab, Qt::LeftButton);
    sendMouse(title, QEvent::MouseMove, grab + QPoint(40, 30), Qt::LeftButton);
    sendMouse(title, QEvent::MouseButtonRelease, grab + QPoint(40, 30), Qt::NoButton);
    EXPECT_TRUE(controller->userMoved());
    EXPECT_TRUE(controller->popupState().pinned());
    EXPECT_EQ(popup()->geometry().topLeft(), before.topLeft() + QPoint(40, 30));

    // Outside clicks no longer close it, and growth keeps its corner.
    controller->mouseDown({5, 5});
    EXPECT_TRUE(popup()->isVisible());
    controller->resizePopup(QSizeF(436, before.height() + 100));
    EXPECT_EQ(popup()->geometry(),
        QRect(before.topLeft() + QPoint(40, 30), QSize(436, before.height() + 100)));

    // The next text opens unpinned in its automatic place.
    openPopup({500, 400});
    EXPECT_FALSE(controller->userMoved());
    EXPECT_FALSE(controller->popupState().pinned());
    EXPECT_EQ(popup()->geometry().topLeft(), QPoint(476, 412));
}

TEST_F(TranslateControllerTest, PopupFollowsItsContentAndGoesAboveNearTheBottom)
{
    openPopup({500, 1000});
    EXPECT_TRUE(controller->placeAbove());
    QRect g = popup()->geometry();
    EXPECT_EQ(g.size(), controller->popupView()->reportedSize().toSize());
    EXPECT_EQ(g.bottom() + 1, 1000 - 28);

    controller->resizePopup(QSizeF(436, 9));
    controller->resizePopup(QSizeF(436.4, g.height() + 0.5));
    EXPECT_EQ(popup()->geometry(), g);
    controller->resizePopup(QSizeF(436, g.height() + 50));
    g = popup()->geometry();
    EXPECT_EQ(g.height(), controller->popupView()->reportedSize().height() + 50);
    EXPECT_EQ(g.bottom() + 1, 1000 - 28);
}

TEST_F(TranslateControllerTest, KeysActOnlyWhileThePopupHasTheKeyboard)
{
    // Another window of the program has the keyboard.
    QWidget other;
    other.show();
    openPopup();
    other.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return other.isActiveWindow(); }));
    ASSERT_TRUE(controller->keyMonitorInstalled());
    QApplication::clipboard()->setText("before");
    userKey(popup(), Qt::Key_Escape);
    EXPECT_TRUE(popup()->isVisible());

    popup()->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return popup()->isActiveWindow(); }));
    userKey(popup(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "vi:hello");
    EXPECT_TRUE(controller->viewModel().copiedFlash());

    // A selectable text with the focus copies its own selection instead.
    QApplication::clipboard()->setText("before");
    QLabel* translation = controller->popupView()->resultView()->translationLabel();
    translation->setFocus();
    ASSERT_TRUE(waitUntil([&] { return translation->hasFocus(); }));
    userKey(translation, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "before");

    userKey(popup(), Qt::Key_Escape);
    EXPECT_FALSE(popup()->isVisible());
    EXPECT_FALSE(controller->keyMonitorInstalled());
}

TEST_F(TranslateControllerTest, ClosingStopsSpeechAndTheNotchTakesTheText)
{
    openPopup();
    f.synth.speaking = true;
    controller->close();
    EXPECT_EQ(f.synth.stops, 1);
    EXPECT_FALSE(f.synth.isSpeaking());

    QStringList inNotch;
    QObject::connect(controller.get(), &TranslateController::openInNotchRequested,
        [&](const QString& text) { inNotch.append(text); });
    openPopup();
    controller->popupView()->notchButton()->click();
    EXPECT_FALSE(popup()->isVisible());
    EXPECT_EQ(inNotch, QStringList{"hello"});
    EXPECT_EQ(f.synth.stops, 2);
}

TEST_F(TranslateControllerTest, PermissionHintOpensTheCardAtOnce)
{
    openPopup();
    controller->close();
    controller->popupState().setPinned(true);
    controller->showPermissionHint({300, 300});
    EXPECT_TRUE(popup()->isVisible());
    EXPECT_EQ(popup()->windowOpacity(), 1.0);
    EXPECT_FALSE(controller->keyMonitorInstalled());
    EXPECT_FALSE(controller->popupState().pinned());
    const TranslateViewModel& vm = controller->viewModel();
    EXPECT_TRUE(vm.needsPermission());
    EXPECT_TRUE(vm.text().isEmpty());
    EXPECT_FALSE(vm.result());
    EXPECT_EQ(
        controller->popupView()->resultView()->shown(), TranslateResultView::Shown::permission);
    EXPECT_EQ(popup()->geometry().topLeft(), QPoint(276, 312));
}

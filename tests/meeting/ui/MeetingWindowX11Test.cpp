#include "meeting/ui/MeetingControl.h"
#include "meeting/ui/MeetingPanel.h"
#include "meeting/ui/MeetingUI.h"
#include "support/fake/FakePanelWindowHints.h"

#include <QApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

// A recorder that stays idle.
class IdleControl final : public MeetingControl
{
public:
    Phase phase() const override { return Phase::idle; }
    void start() override { }
    void stop() override { }
    void setFinishHook(FinishHook) override { }
    void refreshSourceApp() override { }
};

bool becomesActive(QWidget* window)
{
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }, 5000);
}

} // namespace

// Opened by the user, the meeting window takes the keyboard at once (Escape, Ctrl+Return),
// from whichever window had it; a press on its background takes it back.
TEST(MeetingWindowX11, OpensAsTheActiveWindowAndTakesTheKeyboardBackOnAClick)
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath("settings.ini"), QSettings::IniFormat);
    FakePanelWindowHints hints;
    IdleControl control;
    MeetingUI ui(control, settings, hints);

    // Another program's window has the keyboard.
    QProcess message;
    message.start(QStringLiteral("xmessage"),
        {QStringLiteral("-name"), QStringLiteral("vxelsewhere"), QStringLiteral("elsewhere")});
    ASSERT_TRUE(message.waitForStarted(5000));
    QProcess activate;
    activate.start(QStringLiteral("xdotool"),
        {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--classname"),
            QStringLiteral("vxelsewhere"), QStringLiteral("windowactivate"),
            QStringLiteral("--sync")});
    ASSERT_TRUE(activate.waitForFinished(10000));
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeWindow() == nullptr; }, 5000));

    ui.show();
    MeetingPanel* panel = ui.panel();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(becomesActive(panel));
    message.kill();
    message.waitForFinished(2000);

    QWidget other;
    other.resize(300, 200);
    other.show();

    // Hidden with Escape and shown again: active again.
    QTest::keyClick(panel, Qt::Key_Escape);
    EXPECT_FALSE(panel->isVisible());
    other.activateWindow();
    ASSERT_TRUE(becomesActive(&other));
    ui.show();
    EXPECT_TRUE(becomesActive(panel));

    // The keyboard elsewhere, a press on the window's background brings it back.
    other.activateWindow();
    ASSERT_TRUE(becomesActive(&other));
    const QPoint corner(4, panel->height() - 4);
    QMouseEvent press(QEvent::MouseButtonPress, corner, panel->mapToGlobal(corner), Qt::RightButton,
        Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(panel, &press);
    EXPECT_TRUE(becomesActive(panel));
}

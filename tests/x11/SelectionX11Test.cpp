#include "clipboard/ClipboardMonitor.h"
#include "clipboard/Pasteboard.h"
#include "core/AppSettings.h"
#include "core/DebugLog.h"
#include "core/MainQueue.h"
#include "platform/Accessibility.h"
#include "platform/AccessibleTree.h"
#include "platform/FrontApplication.h"
#include "platform/GlobalInputMonitor.h"
#include "platform/KeySynth.h"
#include "platform/PrimarySelection.h"
#include "support/TestSupport.h"
#include "support/TreeReads.h"
#include "translate/SelectionMonitor.h"
#include "translate/SelectionReader.h"
#include "translate/ShiftTapMonitor.h"
#include "x11/SelectionFixtureProcess.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

// The real selection pieces of this process, watching the real desktop, with the
// fixture program in front.
class SelectionOnTheDesktop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QObject::connect(&monitor, &SelectionMonitor::selected, &context,
            [this](const QString& text, QPoint) { selections.append(text); });
        monitor.start();
        QObject::connect(&shiftTap, &ShiftTapMonitor::tapped, &context, [this] {
            ++taps;
            reader.readSelectedText(
                true, true, QPoint(), [this](const std::optional<QString>& text) {
                    tapReads.append(text.value_or(QStringLiteral("<nil>")));
                });
        });
        shiftTap.start();
        QObject::connect(&GlobalInputMonitor::shared(), &GlobalInputMonitor::event, &context,
            [this](const GlobalInputEvent& e) {
                events.append(QStringLiteral("%1/%2/%3/%4")
                                  .arg(int(e.type))
                                  .arg(e.button)
                                  .arg(e.keysym, 0, 16)
                                  .arg(e.clickCount));
            });
    }
    // What happened, for the failure message.
    std::string story() const
    {
        return ("events: " + events.join(' ') + "\nlog:\n" + debugLogLines().join('\n'))
            .toStdString();
    }

    SessionAccessibility accessibility;
    QTemporaryDir dir;
    AppSettings settings{
        std::make_unique<QSettings>(dir.filePath("settings.conf"), QSettings::IniFormat), {}};
    Pasteboard pasteboard{QGuiApplication::clipboard()};
    ClipboardMonitor history{pasteboard};
    SelectionReader reader{{AccessibleTree::shared(), Accessibility::shared(),
        FrontApplication::shared(), PrimarySelection::shared(), KeySynth::shared(), pasteboard,
        history, MainQueue::shared(), QCoreApplication::applicationPid()}};
    SelectionMonitor monitor{{GlobalInputMonitor::shared(), reader, settings,
        Accessibility::shared(), FrontApplication::shared(), MainQueue::shared()}};
    ShiftTapMonitor shiftTap{GlobalInputMonitor::shared(), MainQueue::shared()};
    SelectionFixtureProcess fixture;
    QStringList selections;
    QStringList tapReads;
    QStringList events;
    QObject context;
    int taps = 0;
};

TEST_F(SelectionOnTheDesktop, ADragInAnAccessibleProgramDeliversItsTextAndAShiftTapReadsIt)
{
    ASSERT_TRUE(fixture.start());
    ASSERT_TRUE(waitUntil(
        [&] {
            const qint64 pid = fixture.pid();
            return readTree<bool>([pid](AccessibleTree& tree) {
                return bool(tree.application(pid));
            }).value_or(false);
        },
        30000))
        << "the fixture never appeared on the accessibility bus";
    ASSERT_TRUE(fixture.dragAcross(1, 2));
    ASSERT_TRUE(waitUntil([&] { return !selections.isEmpty(); }, 30000))
        << "no selection delivered\n"
        << story();
    EXPECT_EQ(selections, QStringList{"quick brown"});
    // Read from the accessibility tree: the clipboard was never touched.
    EXPECT_EQ(history.pauseDepth(), 0);

    ASSERT_TRUE(SelectionFixtureProcess::xdotool({"key", "shift"}));
    ASSERT_TRUE(waitUntil([&] { return !tapReads.isEmpty(); }, 30000)) << "taps seen: " << taps;
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(tapReads, QStringList{"quick brown"});

    // Typing a capital letter is no tap: by the time the Backspace after it comes up, the
    // tap monitor has heard the whole of it.
    ASSERT_TRUE(SelectionFixtureProcess::xdotool({"key", "shift+a", "key", "BackSpace"}));
    const QString backspaceUp
        = QStringLiteral("%1/0/ff08/0").arg(int(GlobalInputEvent::Type::keyUp));
    ASSERT_TRUE(waitUntil([&] { return events.contains(backspaceUp); }, 30000)) << story();
    EXPECT_EQ(taps, 1);
}

TEST_F(SelectionOnTheDesktop, AProgramWithoutAccessibilityStillWorksThroughPrimary)
{
    ASSERT_TRUE(fixture.start({"--no-accessibility"}));
    ASSERT_TRUE(fixture.doubleClick(3));
    ASSERT_TRUE(waitUntil([&] { return !selections.isEmpty(); }, 30000))
        << "no selection delivered\n"
        << story();
    EXPECT_EQ(selections, QStringList{"fox"});
    // Through PRIMARY, the reader having found no accessible program in front; nor is
    // there one now, long after the fixture came up.
    EXPECT_TRUE(debugLogLines().contains("read: PRIMARY ok (3 chars)")) << story();
    const qint64 pid = fixture.pid();
    EXPECT_EQ(
        readTree<bool>([pid](AccessibleTree& tree) { return bool(tree.application(pid)); }), false);
    EXPECT_EQ(history.pauseDepth(), 0);
}

} // namespace

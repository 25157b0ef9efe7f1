#include "app/SelectionActions.h"

#include "clipboard/ClipboardMonitor.h"
#include "clipboard/Pasteboard.h"
#include "core/AppSettings.h"
#include "support/fake/FakeAccessibility.h"
#include "support/fake/FakeAccessibleTree.h"
#include "support/fake/FakeFrontApplication.h"
#include "support/fake/FakeGlobalInputMonitor.h"
#include "support/fake/FakeMainQueue.h"
#include "support/fake/FakePrimarySelection.h"
#include "translate/SelectionMonitor.h"
#include "translate/SelectionReader.h"
#include "translate/SelectionTestSupport.h"

#include <QGuiApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

constexpr qint64 kOwnPid = 77;
constexpr qint64 kEditorPid = 4242;
const QPoint kMouse(640, 360);

// The translate-selection and Shift-tap actions over a fake desktop: a text editor in
// front whose selection the test sets, its own clock, and the popup and notch recorded.
class SelectionActionsTest : public ::testing::Test, public SelectionActions::Target
{
protected:
    void showPopup(const QString& text, QPoint at) override { popups.append({text, at}); }
    bool openPendingBubble() override { return bubbleShowing; }
    void openTranslateTab() override { ++translateTabs; }

    void SetUp() override
    {
        accessibility.trusted = true;
        front.app = FrontApp{QStringLiteral("gedit"), kEditorPid, QStringLiteral("Text Editor")};
        field = FakeAccessibleTree::make("text", QRect(0, 0, 800, 600));
        tree.windows.insert(
            kEditorPid, FakeAccessibleTree::make("frame", QRect(0, 0, 800, 600), {field}));
        tree.focused.insert(kEditorPid, field);
        monitor.start();
    }
    void select(const std::optional<QString>& text)
    {
        FakeAccessibleTree::node(field).selection = text;
    }
    // A drag in the editor: the monitor's last selection gesture is now.
    void dragGesture()
    {
        GlobalInputEvent e;
        e.button = 1;
        e.clickCount = 1;
        input.pointer = e.position = QPoint(10, 10);
        e.type = GlobalInputEvent::Type::buttonDown;
        input.send(e);
        input.pointer = e.position = QPoint(200, 10);
        e.type = GlobalInputEvent::Type::buttonUp;
        input.send(e);
    }

    struct Popup {
        QString text;
        QPoint at;
        bool operator==(const Popup&) const = default;
    };

    QTemporaryDir dir;
    AppSettings settings{
        std::make_unique<QSettings>(dir.filePath("settings.conf"), QSettings::IniFormat), {}};
    FakeAccessibleTree tree;
    FakeAccessibility accessibility;
    FakeFrontApplication front;
    FakePrimarySelection primary;
    ScriptedKeySynth keys;
    Pasteboard pasteboard{QGuiApplication::clipboard()};
    ClipboardMonitor history{pasteboard};
    FakeMainQueue queue;
    FakeGlobalInputMonitor input;
    SelectionReader reader{
        {tree, accessibility, front, primary, keys, pasteboard, history, queue, kOwnPid}};
    SelectionMonitor monitor{{input, reader, settings, accessibility, front, queue}};
    SelectionActions actions{
        {*this, reader, monitor, settings, front, queue, kOwnPid, [this] { return mouse; }}};
    AxElement field;
    QPoint mouse = kMouse;
    bool bubbleShowing = false;
    QList<Popup> popups;
    int translateTabs = 0;
};

struct TapCase {
    const char* name;
    bool shiftTap;
    bool selectionEnabled;
    // Who is in front: "editor", "self", a secure program, an excluded one.
    const char* frontId;
    qint64 frontPid;
    bool bubble;
    // What the tap does: read the selection and show it.
    bool reads;
};

class ShiftTapChecks : public SelectionActionsTest, public ::testing::WithParamInterface<TapCase>
{
};

} // namespace

TEST_P(ShiftTapChecks, DecideWhetherTheSelectionIsRead)
{
    const TapCase& c = GetParam();
    settings.setShiftTapTranslate(c.shiftTap);
    settings.setSelectionTranslateEnabled(c.selectionEnabled);
    settings.setExcludedBundleIDs({"slack"});
    front.app = FrontApp{c.frontId, c.frontPid, QString()};
    tree.focused.insert(c.frontPid, field);
    bubbleShowing = c.bubble;
    select(QStringLiteral("  word \n"));
    LogWatch log;

    actions.handleShiftTap();
    queue.advance(5000);

    const QString first
        = QStringLiteral("shiftTap enabled=%1/%2 front=%3")
              .arg(c.shiftTap ? "true" : "false", c.selectionEnabled ? "true" : "false", c.frontId);
    ASSERT_FALSE(log.lines().isEmpty());
    EXPECT_EQ(log.lines().first(), first);
    if (c.reads) {
        EXPECT_EQ(popups, (QList<Popup>{{"word", kMouse}}));
        EXPECT_TRUE(log.contains("shiftTap read: 'word' fallback=false"));
    } else {
        EXPECT_TRUE(popups.isEmpty());
        EXPECT_EQ(log.lines(), QStringList{first});
    }
    EXPECT_EQ(translateTabs, 0);
}

const TapCase kTapCases[] = {
    {"reads", true, true, "gedit", kEditorPid, false, true},
    {"shift tap off", false, true, "gedit", kEditorPid, false, false},
    {"selection translation off", true, false, "gedit", kEditorPid, false, false},
    {"own window in front", true, true, "velmoratix", kOwnPid, false, false},
    {"login screen", true, true, "lightdm-gtk-greeter", 501, false, false},
    {"password manager", true, true, "keepassxc", 502, false, false},
    {"keyring", true, true, "seahorse", 503, false, false},
    {"excluded application", true, true, "slack", 504, false, false},
    {"bubble showing", true, true, "gedit", kEditorPid, true, false},
};

INSTANTIATE_TEST_SUITE_P(
    Cases, ShiftTapChecks, ::testing::ValuesIn(kTapCases), [](const auto& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST_F(SelectionActionsTest, ShiftTapDropsTextsOverFiveThousandCharacters)
{
    select(QString(5001, u'x'));
    actions.handleShiftTap();
    queue.advance(5000);
    EXPECT_TRUE(popups.isEmpty());

    select(QStringLiteral(" ") + QString(5000, u'x') + QStringLiteral(" "));
    actions.handleShiftTap();
    queue.advance(5000);
    ASSERT_EQ(popups.size(), 1);
    EXPECT_EQ(popups[0].text.size(), 5000);
}

TEST_F(SelectionActionsTest, ShiftTapCopiesOnlySoonAfterASelectionGesture)
{
    select(std::nullopt);
    dragGesture();
    queue.advance(10'000);
    LogWatch recent;
    actions.handleShiftTap();
    queue.advance(5000);
    EXPECT_TRUE(recent.contains("shiftTap read: '' fallback=true"))
        << recent.lines().join('\n').toStdString();

    dragGesture();
    queue.advance(120'000);
    const int postsBefore = keys.posts;
    LogWatch late;
    actions.handleShiftTap();
    queue.advance(5000);
    EXPECT_TRUE(late.contains("shiftTap read: '' fallback=false"))
        << late.lines().join('\n').toStdString();
    EXPECT_EQ(keys.posts, postsBefore);
    // A tap that finds nothing stays silent.
    EXPECT_TRUE(popups.isEmpty());
    EXPECT_EQ(translateTabs, 0);
}

TEST_F(SelectionActionsTest, TranslateSelectionShowsTheTrimmedTextWhereTheKeyWasPressed)
{
    select(QStringLiteral("\n  hello world \t"));
    actions.translateSelection();
    // The mouse moves before the text is read.
    mouse = QPoint(5, 5);
    queue.advance(5000);
    EXPECT_EQ(popups, (QList<Popup>{{"hello world", kMouse}}));

    // Nothing selected: the notch's translate tab instead.
    select(std::nullopt);
    actions.translateSelection();
    queue.advance(5000);
    EXPECT_EQ(popups.size(), 1);
    EXPECT_EQ(translateTabs, 1);
}

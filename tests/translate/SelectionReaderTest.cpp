#include "translate/SelectionReader.h"

#include "clipboard/ClipboardMonitor.h"
#include "clipboard/Pasteboard.h"
#include "core/DebugInterpreter.h"
#include "platform/KeySymbols.h"
#include "support/TestSupport.h"
#include "support/fake/FakeAccessibility.h"
#include "support/fake/FakeAccessibleTree.h"
#include "support/fake/FakeFrontApplication.h"
#include "support/fake/FakeMainQueue.h"
#include "support/fake/FakePrimarySelection.h"
#include "translate/SelectionTestSupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

constexpr qint64 kOwnPid = FakeDesktop::kOwnPid;
const QPoint kPoint(300, 200);

PrimaryOwner owner(bool ofActiveWindow, std::optional<quint32> changedAt = std::nullopt)
{
    PrimaryOwner o;
    o.present = true;
    o.ofActiveWindow = ofActiveWindow;
    o.changedAt = changedAt;
    return o;
}

// The reader over a fake desktop, with what it answers collected.
class SelectionReaderTest : public ::testing::Test, public FakeDesktop
{
public:
    SelectionReader::Completion capture()
    {
        return [this](const std::optional<QString>& text) {
            ++completions;
            result = text;
        };
    }
    // Presses the copy item of the front program's menus; whether it was pressed, or
    // nothing when no answer came.
    std::optional<bool> pressCopyMenuItem()
    {
        std::optional<bool> pressed;
        reader.pressCopyMenuItem("C", [&](bool ok) { pressed = ok; });
        return pressed;
    }
    // The program copies `text` when it receives Ctrl+C.
    void copiesOnKeystroke(const QString& text)
    {
        keys.onPost = [this, text] {
            postTimes.append(queue.now());
            QGuiApplication::clipboard()->setText(text);
        };
    }
    void ignoresKeystrokes()
    {
        keys.onPost = [this] { postTimes.append(queue.now()); };
    }

    std::optional<QString> result;
    int completions = 0;
    QList<qint64> postTimes;
};

TEST(SelectionReaderCleaning, RemovesObjectPlaceholdersAndNeedsMoreThanWhiteSpace)
{
    EXPECT_EQ(SelectionReader::cleanedSelection(QString("a\uFFFCb ")), QString("ab "));
    EXPECT_EQ(SelectionReader::cleanedSelection(QString(" \uFFFC\n\uFFFC ")), std::nullopt);
    EXPECT_EQ(SelectionReader::cleanedSelection(QString()), std::nullopt);
    EXPECT_EQ(SelectionReader::cleanedSelection(std::nullopt), std::nullopt);
}

TEST_F(SelectionReaderTest, AnAccessibleSelectionArrivesAtOnceCleanedButNotTrimmed)
{
    FakeAccessibleTree::node(field).selection = QString(" hello\uFFFC world ");
    reader.readSelectedText(true, false, kPoint, capture());
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(result, QString(" hello world "));
    EXPECT_EQ(queue.pending(), 0);
}

TEST_F(SelectionReaderTest, TheCaretHolderAnswersWhenTheFocusedContainerHasNoSelection)
{
    const AxElement paragraph = FakeAccessibleTree::make("paragraph");
    FakeAccessibleTree::node(paragraph).selection = "inner";
    tree.holders.insert(kEditorPid, paragraph);
    std::optional<QString> read;
    reader.readSelectedTextAX([&](const std::optional<QString>& text) { read = text; });
    EXPECT_EQ(read, QString("inner"));
}

// What the read ends with when the accessibility tree has no selection, for each kind of
// front program and gate setting.
struct GateCase {
    const char* name;
    std::function<void(SelectionReaderTest&)> arrange;
    bool allowCopy;
    bool skipRoleCheck;
    std::optional<QString> expected;
    bool copies;
    const char* logLine; // expected among the log lines, or nullptr
};

class SelectionReaderGate : public SelectionReaderTest,
                            public ::testing::WithParamInterface<GateCase>
{
};

TEST_P(SelectionReaderGate, DecidesWhatTheFallbackMayDo)
{
    const GateCase& c = GetParam();
    copiesOnKeystroke(QStringLiteral("copied text"));
    c.arrange(*this);
    const int treeCallsBefore = tree.calls;
    LogWatch log;
    reader.readSelectedText(c.allowCopy, c.skipRoleCheck, kPoint, capture());
    queue.advance(3000);
    EXPECT_EQ(completions, 1) << c.name;
    EXPECT_EQ(result, c.expected) << c.name;
    EXPECT_EQ(keys.posts > 0, c.copies) << c.name;
    if (c.logLine) {
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.logLine)))
            << c.name << "\n"
            << log.lines().join('\n').toStdString();
    }
    if (QByteArray(c.name) == "secure application") {
        // Nothing is asked of the tree, and nothing is logged.
        EXPECT_EQ(tree.calls, treeCallsBefore);
        EXPECT_TRUE(log.lines().isEmpty());
    }
    EXPECT_EQ(history.pauseDepth(), 0) << c.name;
}

const GateCase kGateCases[] = {
    {"secure application",
        [](SelectionReaderTest& t) {
            t.front.app->id = "KeePassXC";
            FakeAccessibleTree::node(t.field).selection = "secret";
        },
        true, true, std::nullopt, false, nullptr},
    {"only object placeholders and spaces",
        [](SelectionReaderTest& t) {
            FakeAccessibleTree::node(t.field).selection = QString(" \uFFFC ");
        },
        false, true, std::nullopt, false, "read: AX empty, no fallback (allow=false)"},
    {"selection appears before the retry",
        [](SelectionReaderTest& t) {
            t.queue.after(
                100, &t.history, [&t] { FakeAccessibleTree::node(t.field).selection = "late"; });
        },
        true, true, QString("late"), false, "read: AX ok on retry"},
    {"allow-copy off", [](SelectionReaderTest&) {}, false, true, std::nullopt, false,
        "read: AX empty, no fallback (allow=false)"},
    {"untrusted", [](SelectionReaderTest& t) { t.accessibility.trusted = false; }, true, true,
        std::nullopt, false, "read: AX empty, no fallback (allow=true)"},
    {"file manager", [](SelectionReaderTest& t) { t.front.app->id = "Thunar"; }, true, true,
        std::nullopt, false, nullptr},
    {"terminal by name", [](SelectionReaderTest& t) { t.front.app->id = "XTerm"; }, true, true,
        std::nullopt, false, nullptr},
    {"terminal by role",
        [](SelectionReaderTest& t) { FakeAccessibleTree::node(t.field).role = "terminal"; }, true,
        true, std::nullopt, false, nullptr},
    {"our own application", [](SelectionReaderTest& t) { t.front.app->pid = kOwnPid; }, true, true,
        std::nullopt, false, nullptr},
    {"password field",
        [](SelectionReaderTest& t) {
            FakeAccessibleTree::node(t.field).role = "password text";
            FakeAccessibleTree::node(t.field).selection = "hunter2";
        },
        true, true, std::nullopt, false, nullptr},
    {"drag ended over a button",
        [](SelectionReaderTest& t) {
            FakeAccessibleTree::node(t.window).children.append(FakeAccessibleTree::make(
                "push button", QRect(kPoint - QPoint(5, 5), QSize(20, 20))));
        },
        true, false, std::nullopt, false, "read: skip fallback, role=push button"},
    {"button under the point but role check skipped",
        [](SelectionReaderTest& t) {
            FakeAccessibleTree::node(t.window).children.append(FakeAccessibleTree::make(
                "push button", QRect(kPoint - QPoint(5, 5), QSize(20, 20))));
        },
        true, true, QString("copied text"), true, "read: AX empty, trying Ctrl+C (role=-)"},
    {"text under the point", [](SelectionReaderTest&) {}, true, false, QString("copied text"), true,
        "read: AX empty, trying Ctrl+C (role=text)"},
    {"PRIMARY held by the active window",
        [](SelectionReaderTest& t) {
            t.primary.current = owner(true);
            t.primary.selected = "from primary";
        },
        true, true, QString("from primary"), false, "read: PRIMARY ok (12 chars)"},
    {"PRIMARY of another program left from before the gesture",
        [](SelectionReaderTest& t) {
            t.primary.current = owner(false, 500);
            t.primary.selected = "stale";
        },
        true, true, QString("copied text"), true, nullptr},
    {"PRIMARY held by ourselves",
        [](SelectionReaderTest& t) {
            t.primary.current = owner(true);
            t.primary.current.ours = true;
            t.primary.selected = "ours";
        },
        true, true, QString("copied text"), true, nullptr},
    {"PRIMARY in a terminal, which gets no copy",
        [](SelectionReaderTest& t) {
            t.front.app->id = "XTerm";
            t.primary.current = owner(true);
            t.primary.selected = "ls -l";
        },
        true, true, QString("ls -l"), false, nullptr},
    {"forced menu method with no menu item",
        [](SelectionReaderTest& t) { t.reader.setForcedCopyMethod(QStringLiteral("menu")); }, true,
        true, std::nullopt, false, "copy: clipboard unchanged"},
};

INSTANTIATE_TEST_SUITE_P(
    Cases, SelectionReaderGate, ::testing::ValuesIn(kGateCases), [](const auto& info) {
        std::string name = info.param.name;
        std::replace_if(
            name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
        return name;
    });

TEST_F(SelectionReaderTest, APrimarySelectionTakenAfterTheGestureBeganCounts)
{
    primary.current = owner(false, 0xFFFFFF10u);
    primary.selected = "dragged";
    ignoresKeystrokes();
    // The server clock wrapped between the mouse-down and the change.
    reader.attemptCopyFallback(true, kPoint, true, capture(), 0xFFFFFF00u);
    EXPECT_EQ(result, QString("dragged"));
    primary.current.changedAt = 0x10;
    reader.attemptCopyFallback(true, kPoint, true, capture(), 0xFFFFFF00u);
    EXPECT_EQ(result, QString("dragged"));
    EXPECT_EQ(keys.posts, 0);
}

TEST_F(SelectionReaderTest, CopyMethodsRunInOrderEachUntilItsDeadline)
{
    ignoresKeystrokes();
    LogWatch log;
    const qint64 start = queue.now();
    reader.copyAndReadSelection(capture());
    EXPECT_EQ(history.pauseDepth(), 1);
    queue.advance(5000);

    // hid at once, key when hid's 0.4 s ran out; menu finds no item and ends the run
    // when key's 0.4 s ran out.
    ASSERT_EQ(postTimes.size(), 2);
    EXPECT_EQ(postTimes[0], start);
    EXPECT_GE(postTimes[1] - start, 400);
    EXPECT_LE(postTimes[1] - start, 420);
    EXPECT_EQ(log.lines(),
        QStringList(
            {"copy via HID Ctrl+C", "copy via Ctrl+C keystroke", "copy: clipboard unchanged"}));
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(result, std::nullopt);
    EXPECT_EQ(history.pauseDepth(), 0);
}

TEST_F(SelectionReaderTest, TheLastMethodPollsForLongerAndAForcedMethodRunsAlone)
{
    // The menu method alone, with a Copy item that does nothing.
    int pressedAt = -1;
    const AxElement copy = FakeAccessibleTree::menuItem("Copy", {KeyModifier::control, "C"}, [&] {
        pressedAt = int(queue.now());
        return AxResult::success;
    });
    const AxElement menu = FakeAccessibleTree::make("menu", std::nullopt, {copy});
    const AxElement edit = FakeAccessibleTree::make("menu item", std::nullopt, {menu});
    FakeAccessibleTree::node(window).children.prepend(
        FakeAccessibleTree::make("menu bar", std::nullopt, {edit}));
    reader.setForcedCopyMethod(QStringLiteral("menu"));
    ignoresKeystrokes();
    LogWatch log;
    const qint64 start = queue.now();
    reader.copyAndReadSelection(capture());
    queue.advance(790);
    EXPECT_EQ(completions, 0);
    queue.advance(100);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(pressedAt, start);
    EXPECT_EQ(keys.posts, 0);
    EXPECT_EQ(log.lines(),
        QStringList({"menu press 'Copy' enabled=true in gedit -> 0", "copy via Edit menu",
            "copy: clipboard unchanged"}));
}

TEST_F(SelectionReaderTest, ACopyIsReadAndTheClipboardPutBackTypeByType)
{
    auto* original = new QMimeData;
    original->setText("the user's clip");
    original->setHtml("<b>the user's clip</b>");
    original->setData("application/x-vx-custom", QByteArray("\x00\x01\x02", 3));
    QGuiApplication::clipboard()->setMimeData(original);
    const QStringList formatsBefore = QGuiApplication::clipboard()->mimeData()->formats();
    copiesOnKeystroke(QStringLiteral("  selected words\n"));

    LogWatch log;
    reader.copyAndReadSelection(capture());
    queue.advance(100);

    EXPECT_EQ(result, QString("  selected words\n"));
    EXPECT_TRUE(log.contains("copy ok (hid): 17 chars"));
    const QMimeData* after = QGuiApplication::clipboard()->mimeData();
    EXPECT_EQ(after->formats(), formatsBefore);
    EXPECT_EQ(after->text(), QString("the user's clip"));
    EXPECT_EQ(after->html(), QString("<b>the user's clip</b>"));
    EXPECT_EQ(after->data("application/x-vx-custom"), QByteArray("\x00\x01\x02", 3));
    // The history takes the restored state as already seen.
    EXPECT_EQ(history.pauseDepth(), 0);
    EXPECT_EQ(history.lastChange(), pasteboard.changeCount());
}

TEST_F(SelectionReaderTest, ACopyOfAnImageAnswersNothingAndStillRestores)
{
    QGuiApplication::clipboard()->setText("before");
    keys.onPost = [] {
        QImage image(4, 4, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QGuiApplication::clipboard()->setImage(image);
    };
    LogWatch log;
    reader.copyAndReadSelection(capture());
    queue.advance(100);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(result, std::nullopt);
    EXPECT_TRUE(log.contains("copy ok (hid): -1 chars"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString("before"));
    EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasImage());
}

TEST_F(SelectionReaderTest, AnInProcessImageSurvivesTheRestore)
{
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    QGuiApplication::clipboard()->setImage(image);
    copiesOnKeystroke("word");
    reader.copyAndReadSelection(capture());
    queue.advance(100);
    EXPECT_EQ(result, QString("word"));
    EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_ARGB32), image);
}

TEST_F(SelectionReaderTest, AnEmptyClipboardStaysEmpty)
{
    const QMimeData* before = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(!before || before->formats().isEmpty());
    copiesOnKeystroke("word");
    reader.copyAndReadSelection(capture());
    queue.advance(100);
    EXPECT_EQ(result, QString("word"));
    const QMimeData* after = QGuiApplication::clipboard()->mimeData();
    EXPECT_TRUE(!after || after->formats().isEmpty());

    // A run that sees no change writes nothing at all.
    ignoresKeystrokes();
    const qint64 count = pasteboard.changeCount();
    reader.copyAndReadSelection(capture());
    queue.advance(2000);
    EXPECT_EQ(pasteboard.changeCount(), count);
}

TEST_F(SelectionReaderTest, OverlappingRunsLeaveThePauseDepthAsItWas)
{
    history.pause(); // someone else's pause, open throughout
    ignoresKeystrokes();
    reader.copyAndReadSelection(capture());
    queue.advance(200);
    copiesOnKeystroke("second");
    reader.copyAndReadSelection(capture());
    EXPECT_EQ(history.pauseDepth(), 3);
    queue.advance(5000);
    EXPECT_EQ(completions, 2);
    EXPECT_EQ(history.pauseDepth(), 1);
    history.resume();
    EXPECT_EQ(history.pauseDepth(), 0);
}

TEST_F(SelectionReaderTest, TheCopyWaitsForHeldModifiers)
{
    // The wait itself runs on the event loop's own timers.
    keys.held = KeyModifier::shift;
    copiesOnKeystroke("word");
    const int reads = keys.modifierReads;
    reader.copyAndReadSelection(capture());
    // It has looked at the keys again and again, and still waits.
    ASSERT_TRUE(waitUntil([&] { return keys.modifierReads >= reads + 3; }, 10000));
    EXPECT_EQ(keys.posts, 0);
    keys.held = 0;
    ASSERT_TRUE(waitUntil([&] { return keys.posts == 1; }, 10000));
    queue.advance(100);
    EXPECT_EQ(result, QString("word"));

    // Held for good: the copy goes ahead after 0.8 s.
    keys.held = KeyModifier::shift;
    QElapsedTimer clock;
    clock.start();
    reader.copyAndReadSelection(capture());
    ASSERT_TRUE(waitUntil([&] { return keys.posts == 2; }, 10000));
    EXPECT_GE(clock.elapsed(), 790);
}

TEST_F(SelectionReaderTest, AStaleMenuItemIsReplacedByAFreshWalk)
{
    int pressesOfOld = 0, pressesOfNew = 0;
    auto menuBarWith = [&](AxElement item) {
        const AxElement menu = FakeAccessibleTree::make("menu", std::nullopt, {item});
        const AxElement edit = FakeAccessibleTree::make("menu item", std::nullopt, {menu});
        FakeAccessibleTree::node(window).children
            = {FakeAccessibleTree::make("menu bar", std::nullopt, {edit}), field};
        return item;
    };
    const AxElement oldItem
        = menuBarWith(FakeAccessibleTree::menuItem("Copy", {KeyModifier::control, "C"}, [&] {
              ++pressesOfOld;
              return AxResult::success;
          }));
    EXPECT_EQ(pressCopyMenuItem(), true);

    // The program restarted: the remembered item fails; the walk finds the new one.
    FakeAccessibleTree::node(oldItem).onPress = [&] {
        ++pressesOfOld;
        return AxResult::failure;
    };
    menuBarWith(FakeAccessibleTree::menuItem("Copy", {KeyModifier::control, "C"}, [&] {
        ++pressesOfNew;
        return AxResult::success;
    }));
    LogWatch log;
    EXPECT_EQ(pressCopyMenuItem(), true);
    EXPECT_EQ(pressesOfOld, 2);
    EXPECT_EQ(pressesOfNew, 1);
    EXPECT_TRUE(log.contains(QString("menu press (cached) in gedit -> %1").arg(AxResult::failure)));

    // From now on the new item is pressed straight away.
    const int callsBefore = tree.calls;
    EXPECT_EQ(pressCopyMenuItem(), true);
    EXPECT_EQ(pressesOfNew, 2);
    EXPECT_EQ(tree.calls, callsBefore);
}

TEST_F(SelectionReaderTest, OnlyCtrlAloneWithTheKeyIsTheCopyItem)
{
    int pressed = 0;
    auto item = [&](quint32 modifiers, const char* key) {
        return FakeAccessibleTree::menuItem("Item", {modifiers, key}, [&] {
            ++pressed;
            return AxResult::success;
        });
    };
    const AxElement menu = FakeAccessibleTree::make("menu", std::nullopt,
        {item(KeyModifier::control | KeyModifier::shift, "C"), item(KeyModifier::control, "V")});
    FakeAccessibleTree::node(window).children.prepend(FakeAccessibleTree::make(
        "menu bar", std::nullopt, {FakeAccessibleTree::make("menu item", std::nullopt, {menu})}));
    EXPECT_EQ(pressCopyMenuItem(), false);
    EXPECT_EQ(pressed, 0);
}

} // namespace

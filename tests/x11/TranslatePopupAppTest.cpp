#include "core/TextLookup.h"
#include "platform/AccessibleTree.h"
#include "platform/linux/AtSpiAccessibility.h"
#include "support/AppProcess.h"
#include "support/TestSupport.h"
#include "support/TreeReads.h"
#include "support/X11RoundTrips.h"
#include "translate/LoopbackHttpServer.h"
#include "translate/Translator.h"
#include "x11/SelectionFixtureProcess.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace
{

// The program in the test session, translating through a fake service on loopback, with
// the selection fixture to select text in. Its panels are found in its window dumps.
class TranslatePopupApp : public ::testing::Test
{
protected:
    // How long the program may take to answer a gesture on a busy machine: reading a
    // selection goes through the accessibility bus and the other program.
    static constexpr int kAnswerMs = 30000;
    // Reading a selection, then showing what it asks for.
    static constexpr int kReadMs = 60000;

    void SetUp() override
    {
        ASSERT_TRUE(app.isValid());
        server.respond = [](const LoopbackHttpServer::Request& r) {
            const QString text = r.formFields().value(0).second;
            const QJsonObject answer{
                {"sentences", QJsonArray{QJsonObject{{"trans", "FAKE " + text.toUpper()}}}},
                {"src", "en"}};
            return LoopbackHttpServer::Response{200, QJsonDocument(answer).toJson()};
        };
        // Read once by the program at start-up.
        app.environment().insert(
            QString::fromLatin1(Translator::kServiceOverrideVariable), server.baseUrl().toString());
        app.setSetting("onboarded", true);
        app.setSetting("triggerMode", triggerMode);
        app.enableCommands();
        // Up once its command channel answers, its input monitor listening by then; a
        // selection is read only once the program knows the accessibility bus is on, which
        // it asks at start-up.
        ASSERT_TRUE(app.startAndWait()) << app.report().constData();
        ASSERT_TRUE(waitUntil(
            [&] {
                const auto dump = app.dump();
                return dump && dump->accessibilityTrusted;
            },
            kReadMs))
            << "the program never learnt that accessibility is on";
    }

    // The frames of the program's shown panels as its dump lists them.
    QList<QRect> frames()
    {
        QList<QRect> found;
        if (const auto dump = app.dump()) {
            for (const DumpedWindow& w : dump->shown("FloatingPanel"))
                found.append(w.frame);
        }
        return found;
    }
    // The popup is the one window 436 wide, the bubble the one 34 × 34.
    std::optional<QRect> popup()
    {
        for (const QRect& r : frames()) {
            if (r.width() == 436)
                return r;
        }
        return std::nullopt;
    }
    std::optional<QRect> bubble()
    {
        for (const QRect& r : frames()) {
            if (r.size() == QSize(34, 34))
                return r;
        }
        return std::nullopt;
    }
    // Whether the popup has the keyboard; nothing while it is not shown.
    std::optional<bool> popupHasKeyboard()
    {
        if (const auto dump = app.dump()) {
            for (const DumpedWindow& w : dump->shown("FloatingPanel")) {
                if (w.frame.width() == 436)
                    return w.key;
            }
        }
        return std::nullopt;
    }
    // What the popup chose about the keyboard when it was last shown, from the log.
    std::optional<QString> keyboardChoice()
    {
        const auto dump = app.dump();
        return dump ? dump->logLine("translate popup: ") : std::nullopt;
    }
    bool requested(const QString& text) const
    {
        for (const auto& r : server.requests) {
            if (r.formFields().value(0).second == text)
                return true;
        }
        return false;
    }
    // Whether an element of the program's accessibility tree reads `text`.
    bool showsText(const QString& text)
    {
        const qint64 pid = app.process().processId();
        return readTree<bool>(
            [pid, text](AccessibleTree& tree) {
                QList<AxElement> pending{tree.application(pid)};
                for (int visited = 0; !pending.isEmpty() && visited < 3000; ++visited) {
                    const AxElement e = pending.takeFirst();
                    if (!e)
                        continue;
                    if (tree.name(e) == text || tree.text(e) == text)
                        return true;
                    pending.append(tree.children(e));
                }
                return false;
            },
            *axTree)
            .value_or(false);
    }
    static bool click(QPoint at)
    {
        return SelectionFixtureProcess::xdotool({"mousemove", QString::number(at.x()),
            QString::number(at.y()), "sleep", "0.1", "click", "1"});
    }
    // The whole screen, for the developer to look at; kept in the build folder.
    static void screenshot(const QString& name)
    {
        QDir().mkpath(VX_ARTIFACT_DIR);
        QProcess::execute("import", {"-window", "root", QString(VX_ARTIFACT_DIR "/") + name});
    }

    // What a selection shows: the bubble ("icon") or the popup ("instant").
    QString triggerMode = "icon";
    SessionAccessibility accessibility;
    // The test's own reader of the program's accessibility tree.
    std::unique_ptr<AccessibleTree> axTree = AccessibleTree::create();
    LoopbackHttpServer server;
    AppProcess app;
    SelectionFixtureProcess fixture;
};

// The same in instant mode: a selection opens the popup at once.
class InstantPopupApp : public TranslatePopupApp
{
protected:
    InstantPopupApp() { triggerMode = "instant"; }
};

} // namespace

TEST_F(TranslatePopupApp, PopupCommandShowsTheTranslationBesideTheScreenCentre)
{
    app.send("popup:Hello\n");
    ASSERT_TRUE(waitUntil([&] { return requested("Hello"); }, kAnswerMs))
        << app.report().constData();

    // 150 left of and 200 above the centre; the card 24 left of and 12 below that point.
    const QPoint centre = QRectF(QGuiApplication::primaryScreen()->geometry()).center().toPoint();
    const QPoint anchor = centre - QPoint(150, 200);
    std::optional<QRect> card;
    ASSERT_TRUE(waitUntil([&] { return (card = popup()).has_value(); }, kAnswerMs));
    EXPECT_EQ(card->topLeft(), anchor + QPoint(-24, 12));
    EXPECT_TRUE(waitUntil([&] { return showsText("FAKE HELLO"); }, kAnswerMs));
    screenshot("popup-command.png");

    // The accessibility card, beside the mouse.
    ASSERT_TRUE(SelectionFixtureProcess::xdotool({"mousemove", "300", "300"}));
    app.send("hint:\n");
    EXPECT_TRUE(waitUntil(
        [&] { return showsText(L("Cần quyền Trợ năng để dịch chữ bôi đen")); }, kAnswerMs));
    card = popup();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->topLeft(), QPoint(300 - 24, 300 + 12));
}

TEST_F(TranslatePopupApp, SelectionShowsTheBubbleWhichOpensThePopupUntilAClickElsewhere)
{
    ASSERT_TRUE(fixture.start());
    ASSERT_TRUE(fixture.dragAcross(0, 2));
    // The program says what it read; the bubble is shown in the same turn.
    QStringList log;
    const auto line = app.awaitLogLine("mouse selection", kReadMs, &log);
    ASSERT_TRUE(line) << log.join('\n').toStdString();
    EXPECT_TRUE(line->contains("The quick brown")) << line->toStdString();
    std::optional<QRect> round;
    ASSERT_TRUE(waitUntil([&] { return (round = bubble()).has_value(); }, kAnswerMs));
    // 8 right of where the mouse came up, its top edge 6 below it.
    EXPECT_EQ(round->topLeft(), fixture.wordEnd(2) + QPoint(8, 6));
    EXPECT_FALSE(popup());
    // The bubble stays while the mouse is on it, however long the screenshot takes.
    ASSERT_TRUE(SelectionFixtureProcess::xdotool(
        {"mousemove", QString::number(round->center().x()), QString::number(round->center().y())}));
    screenshot("bubble.png");

    ASSERT_TRUE(click(round->center()));
    ASSERT_TRUE(waitUntil([&] { return requested("The quick brown"); }, kAnswerMs));
    std::optional<QRect> card;
    ASSERT_TRUE(waitUntil([&] { return (card = popup()).has_value(); }, kAnswerMs));
    EXPECT_EQ(card->topLeft(), round->topLeft() + QPoint(-24, 12));
    EXPECT_FALSE(bubble());
    EXPECT_TRUE(waitUntil([&] { return showsText("FAKE THE QUICK BROWN"); }, kAnswerMs));
    screenshot("bubble-popup.png");

    // A click in the fixture, away from the card, closes it.
    ASSERT_TRUE(click(fixture.wordStart(8)));
    EXPECT_TRUE(waitUntil([&] { return !popup().has_value(); }, kAnswerMs));
}

// The popup takes the keyboard when the user asked for it, so that Esc closes it, and
// gives it back; opened by itself it leaves the keyboard where the user types.
TEST_F(TranslatePopupApp, ThePopupTakesTheKeyboardOnlyWhenAskedFor)
{
    ASSERT_TRUE(fixture.start());
    auto typed = [&](const QString& marker) {
        return SelectionFixtureProcess::xdotool({"type", "--delay", "30", marker})
            && waitUntil([&] { return fixture.text().contains(marker); }, kAnswerMs);
    };

    app.send("popup:Hello\n");
    ASSERT_TRUE(waitUntil([&] { return popupHasKeyboard().has_value(); }, kAnswerMs));
    EXPECT_EQ(keyboardChoice(), "translate popup: leaves the keyboard");
    EXPECT_TRUE(typed("qq")) << fixture.text().toStdString();
    EXPECT_EQ(keyboardFocusProcess(), fixture.pid());
    app.send("collapse\n");
    ASSERT_TRUE(waitUntil([&] { return !popup().has_value(); }, kAnswerMs));

    ASSERT_TRUE(fixture.dragAcross(0, 2));
    std::optional<QRect> round;
    ASSERT_TRUE(waitUntil([&] { return (round = bubble()).has_value(); }, kAnswerMs));
    ASSERT_TRUE(click(round->center()));
    ASSERT_TRUE(waitUntil([&] { return popupHasKeyboard() == true; }, kAnswerMs));
    ASSERT_TRUE(SelectionFixtureProcess::xdotool({"key", "Escape"}));
    EXPECT_TRUE(waitUntil([&] { return !popup().has_value(); }, kAnswerMs));
    // The keyboard is back where the user typed.
    EXPECT_TRUE(typed("zz")) << fixture.text().toStdString();
}

// In instant mode the popup comes by itself a moment after the selection; a user who
// types on meanwhile keeps the keyboard.
TEST_F(InstantPopupApp, ThePopupLeavesTheKeyboardToAUserWhoTypesOn)
{
    ASSERT_TRUE(fixture.start());
    // The fixture's selectable line, which typing in its text box leaves selected.
    const qint64 pid = fixture.pid();
    std::optional<QRect> line;
    ASSERT_TRUE(waitUntil(
        [&] {
            line = readTree<std::optional<QRect>>(
                [pid](AccessibleTree& tree) -> std::optional<QRect> {
                    QList<AxElement> pending{tree.focusedWindow(pid)};
                    for (int visited = 0; !pending.isEmpty() && visited < 500; ++visited) {
                        const AxElement e = pending.takeFirst();
                        if (e && tree.role(e) == "label"
                            && tree.name(e).value_or(QString()).startsWith("A line of static"))
                            return tree.frame(e);
                        pending.append(tree.children(e));
                    }
                    return std::nullopt;
                },
                *axTree)
                       .value_or(std::nullopt);
            return line.has_value();
        },
        kReadMs));
    const QString y = QString::number(line->center().y());
    const QString x0 = QString::number(line->left() + 2), x1 = QString::number(line->left() + 150);
    const QStringList drag{"mousemove", x0, y, "sleep", "0.2", "mousedown", "1", "sleep", "0.1",
        "mousemove", x1, y, "sleep", "0.1", "mouseup", "1"};
    // Selected and left alone: the popup takes the keyboard.
    ASSERT_TRUE(SelectionFixtureProcess::xdotool(drag));
    EXPECT_TRUE(waitUntil([&] { return popupHasKeyboard() == true; }, kReadMs));
    ASSERT_TRUE(SelectionFixtureProcess::xdotool({"key", "Escape"}));
    ASSERT_TRUE(waitUntil([&] { return !popup().has_value(); }, kAnswerMs));

    // Selected, then typed on at once: it shows, and the keyboard stays.
    ASSERT_TRUE(SelectionFixtureProcess::xdotool(QStringList(drag) << "type"
                                                                   << "xyz"));
    ASSERT_TRUE(waitUntil([&] { return popupHasKeyboard().has_value(); }, kReadMs));
    // Decided as it was shown; the X server routes the keys to the fixture still.
    EXPECT_EQ(keyboardChoice(), "translate popup: leaves the keyboard");
    EXPECT_EQ(keyboardFocusProcess(), fixture.pid());
    EXPECT_EQ(popupHasKeyboard(), false);
}

// Quick translate opens the notch's translate tab on the last text, selected, so that
// what the user types replaces it.
TEST_F(TranslatePopupApp, QuickTranslateTypesOverTheLastText)
{
    ASSERT_TRUE(fixture.start());
    app.send("translate:old text\n");
    ASSERT_TRUE(waitUntil([&] { return requested("old text"); }, kAnswerMs));
    // Closed: the keys go to the fixture again. Until then the window manager may still
    // be handing them back, after the hot key gave them to the notch.
    app.send("collapse\n");
    ASSERT_TRUE(waitUntil([&] { return keyboardFocusProcess() == fixture.pid(); }, kAnswerMs))
        << "the keys go to " << keyboardFocusProcess().value_or(0) << ", not to the fixture";

    // The hot key opens the tab and gives it the keys; typing waits until they go there.
    ASSERT_TRUE(SelectionFixtureProcess::xdotool({"key", "alt+a"}));
    ASSERT_TRUE(
        waitUntil([&] { return keyboardFocusProcess() == app.process().processId(); }, kAnswerMs))
        << "the keys go to " << keyboardFocusProcess().value_or(0) << ", not to the program";
    ASSERT_TRUE(SelectionFixtureProcess::xdotool({"type", "--delay", "30", "fresh"}));
    ASSERT_TRUE(SelectionFixtureProcess::xdotool({"key", "ctrl+Return"}));
    EXPECT_TRUE(waitUntil([&] { return requested("fresh"); }, kAnswerMs))
        << "typed into nothing; the fixture has '" << fixture.text().toStdString() << "'";
    screenshot("quick-translate.png");
}

// Debian's GTK 3 editor keeps its text views in a notebook, which the accessibility tree
// reports as the element under every point of the page it shows.
TEST_F(TranslatePopupApp, ADragInAGtkTabbedEditorShowsTheBubble)
{
    QTemporaryDir files;
    ASSERT_TRUE(files.isValid());
    for (const char* name : {"first.txt", "second.txt"}) {
        QFile f(files.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("The quick brown fox jumps over the lazy dog\nSecond line of text\n");
    }
    QProcess editor;
    editor.start("mousepad",
        {"--disable-server", files.filePath("first.txt"), files.filePath("second.txt")});
    ASSERT_TRUE(editor.waitForStarted(5000));
    // The showing text view of the active window, once the editor is in front with both
    // files open: the second file's tab bar moves the view down when it comes.
    const qint64 pid = editor.processId();
    std::optional<QRect> view;
    const bool found = waitUntil(
        [&] {
            view = readTree<std::optional<QRect>>(
                [pid](AccessibleTree& tree) -> std::optional<QRect> {
                    QList<AxElement> pending{tree.focusedWindow(pid)};
                    if (!pending[0] || !tree.hasState(pending[0], AccessibleTree::State::active))
                        return std::nullopt;
                    std::optional<QRect> text;
                    int tabs = 0;
                    for (int visited = 0; !pending.isEmpty() && visited < 2000; ++visited) {
                        const AxElement e = pending.takeFirst();
                        const auto role = tree.role(e);
                        if (role == "page tab")
                            ++tabs;
                        if (!text && role == "text"
                            && tree.hasState(e, AccessibleTree::State::showing))
                            text = tree.frame(e);
                        pending.append(tree.children(e));
                    }
                    return tabs >= 2 ? text : std::nullopt;
                },
                *axTree)
                       .value_or(std::nullopt);
            return view.has_value();
        },
        kReadMs);
    ASSERT_TRUE(found) << "the editor never showed its text view";
    ASSERT_TRUE(view->width() > 300 && view->height() > 40)
        << view->width() << "x" << view->height();

    // Across the first line, as a user selects a few words.
    const int y = view->top() + 9;
    const QPoint from(view->left() + 4, y), to(view->left() + 150, y);
    // Once the view itself reports its text at the drag's first point: until then a busy
    // editor may still have the notebook alone there, and the drag would begin on it.
    const bool textAtStart = waitUntil(
        [&] {
            return readTree<bool>(
                [pid, from](AccessibleTree& tree) {
                    QList<AxElement> pending{tree.elementAt(pid, from)};
                    for (int visited = 0; !pending.isEmpty() && visited < 500; ++visited) {
                        const AxElement e = pending.takeFirst();
                        if (!e)
                            continue;
                        const std::optional<QRect> frame = tree.frame(e);
                        if (tree.role(e) == "text" && frame && frame->contains(from)
                            && tree.text(e).value_or(QString()).contains("quick"))
                            return true;
                        pending.append(tree.children(e));
                    }
                    return false;
                },
                *axTree)
                .value_or(false);
        },
        kReadMs);
    ASSERT_TRUE(textAtStart)
        << "the editor's text view never reported its text at the drag's start";
    ASSERT_TRUE(SelectionFixtureProcess::xdotool({"mousemove", QString::number(from.x()),
        QString::number(y), "sleep", "0.2", "mousedown", "1", "sleep", "0.1", "mousemove",
        QString::number(from.x() + 60), QString::number(y), "sleep", "0.1", "mousemove",
        QString::number(to.x()), QString::number(y), "sleep", "0.1", "mouseup", "1"}));
    QStringList log;
    const auto line = app.awaitLogLine("mouse selection", kReadMs, &log);
    ASSERT_TRUE(line) << log.join('\n').toStdString();
    EXPECT_TRUE(line->startsWith("mouse selection in Mousepad: '") && line->contains("quick"))
        << line->toStdString();
    std::optional<QRect> round;
    ASSERT_TRUE(waitUntil([&] { return (round = bubble()).has_value(); }, kAnswerMs));
    EXPECT_EQ(round->topLeft(), to + QPoint(8, 6));
    screenshot("bubble-gtk-editor.png");
}

// The permission card's switch, against the session's own launcher.
TEST(AtSpiAccessibilitySwitch, TurnsAccessibilityOnForTheSession)
{
    SessionAccessibility restoreAfterwards;
    QDBusMessage off = QDBusMessage::createMethodCall(
        "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set");
    off << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled")
        << QVariant::fromValue(QDBusVariant(false));
    ASSERT_EQ(QDBusConnection::sessionBus().call(off).type(), QDBusMessage::ReplyMessage);

    AtSpiAccessibility accessibility(QDBusConnection::sessionBus());
    ASSERT_TRUE(waitUntil([&] { return accessibility.isKnown(); }, 30000));
    ASSERT_FALSE(accessibility.isTrusted());
    std::optional<bool> on;
    accessibility.enable(nullptr, [&](bool answer) { on = answer; });
    ASSERT_TRUE(waitUntil([&] { return on.has_value(); }, 30000));
    EXPECT_EQ(on, true);
    EXPECT_TRUE(accessibility.isTrusted());

    std::optional<bool> refused;
    AtSpiAccessibility(QDBusConnection(QStringLiteral("none"))).enable(nullptr, [&](bool answer) {
        refused = answer;
    });
    EXPECT_EQ(refused, false);
}

#include "core/MainQueue.h"
#include "notch/ClipStrip.h"
#include "notch/ClipboardTab.h"
#include "notch/ExpandedContent.h"
#include "notch/NotchFixture.h"
#include "notch/NotchGeometry.h"
#include "notch/NotchRootView.h"
#include "platform/Accessibility.h"
#include "platform/FrontApplication.h"
#include "platform/GlobalInputMonitor.h"
#include "platform/KeySynth.h"
#include "platform/PanelWindowHints.h"
#include "platform/PointerSynth.h"
#include "platform/PrimarySelection.h"
#include "platform/WindowFocus.h"
#include "support/AppProcess.h"
#include "support/TestSupport.h"
#include "support/X11RoundTrips.h"
#include "ui/FloatingPanel.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace
{

// The paste fixture (tests/x11/fixtures/PasteFixture.cpp) in front, with its text field.
class PasteFixture
{
public:
    ~PasteFixture()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            process_.waitForFinished(3000);
        }
    }
    bool start()
    {
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] { read(); });
        process_.start(VX_PASTE_FIXTURE, {});
        // In front once the window manager names it the active window too.
        return process_.waitForStarted(30000)
            && waitUntil(
                [this] {
                    const auto front = FrontApplication::shared().current();
                    return focused_ && !field_.isNull() && front
                        && front->pid == process_.processId();
                },
                30000);
    }
    QPoint field() const { return field_; }
    QString text() const { return text_; }
    // A drag has come over the field, and the field takes it.
    bool dragOver() const { return dragOver_; }

private:
    void read()
    {
        pending_ += process_.readAllStandardOutput();
        qsizetype end;
        while ((end = pending_.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending_.left(end));
            pending_.remove(0, end + 1);
            if (line == u"focus") {
                focused_ = true;
            } else if (line == u"over") {
                dragOver_ = true;
            } else if (line.startsWith(u"text ")) {
                text_ = line.mid(5);
            } else if (line.startsWith(u"field ")) {
                const QStringList parts = line.split(u' ');
                field_ = QPoint(parts.value(1).toInt(), parts.value(2).toInt());
            }
        }
    }

    QProcess process_;
    QByteArray pending_;
    bool focused_ = false;
    bool dragOver_ = false;
    QPoint field_;
    QString text_;
};

// Moves the real pointer step by step from a timer, so that it goes on while a drag runs
// its own event loop. A step waits until its condition holds.
class Hand
{
public:
    struct Step {
        std::function<bool()> ready;
        std::function<void()> act;
    };
    explicit Hand(std::vector<Step> steps)
        : steps_(std::move(steps))
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (done())
                return timer_.stop();
            Step& step = steps_[next_];
            if (step.ready && !step.ready())
                return;
            step.act();
            ++next_;
        });
        timer_.start(15);
    }
    bool done() const { return next_ == steps_.size(); }

private:
    std::vector<Step> steps_;
    size_t next_ = 0;
    QTimer timer_;
};

// The drag under way here has heard from the program under the pointer that it takes the
// drop: the drag cursor says so.
bool dropAccepted()
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor
        && (cursor->shape() == Qt::DragCopyCursor || cursor->shape() == Qt::DragMoveCursor
            || cursor->shape() == Qt::DragLinkCursor);
}

// What another program gets when it pastes now.
QString clipboardSeenFromOutside()
{
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {"-o", "-selection", "clipboard"});
    // Our own event loop answers xclip's request.
    waitUntil([&] { return xclip.state() == QProcess::NotRunning; }, 30000);
    return QString::fromUtf8(xclip.readAllStandardOutput());
}

// The notch with the desktop's real mouse, keyboard, window manager and clipboard.
class NotchPasteX11Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(f.dir.isValid());
        f.settings.setShowCopyToast(false);
        f.settings.setHoverToOpenNotch(false);
        NotchController::Services services{f.settings, f.clips, f.notes, f.pasteboard,
            f.recordingStatus, f.meetingStatus, f.notifier, PanelWindowHints::shared(),
            GlobalInputMonitor::shared(), KeySynth::shared(), WindowFocus::shared(),
            Accessibility::shared(), f.workspace, MainQueue::shared(), PrimarySelection::shared()};
        // The desktop's real time: hovering and pasting wait for real windows.
        notch = std::make_unique<NotchController>(services,
            new NotchModel(
                new TranslateViewModel(f.translator, f.speech, f.settings, f.notes, f.pasteboard),
                MainQueue::shared()));
        screen = QGuiApplication::primaryScreen()->geometry();
        // The mouse well away from the notch.
        xdotool({"mousemove", "960", "900"});
        ASSERT_TRUE(fixture.start()) << "the paste fixture never came up";
    }

    NotchModel& model() { return notch->model(); }
    void add(const QString& text) { f.clips.add(NotchFixture::clip(ClipKind::text, text)); }
    // Opens the clipboard tab as its hot key does, with the keyboard.
    void openByHotKey()
    {
        // The hot key's press tells the program what time it is.
        ASSERT_TRUE(catchUpWithServerTime(notch->panel()->windowHandle()));
        notch->expand(NotchTab::clipboard, true, true);
        ASSERT_TRUE(waitUntil([&] { return notch->panel()->isActiveWindow(); }, 30000));
    }
    bool fixtureHasKeyboard()
    {
        const auto front = notch->frontWindow();
        return front && WindowFocus::shared().hasKeyboardFocus(*front);
    }

    NotchFixture f;
    std::unique_ptr<NotchController> notch;
    PasteFixture fixture;
    QRect screen;
};

} // namespace

TEST_F(NotchPasteX11Test, ReturnAndCtrlDigitPasteIntoTheFrontProgram)
{
    add("alpha");
    add("bravo");
    add("charlie");
    openByHotKey();
    ASSERT_TRUE(notch->frontWindow()) << "the fixture's window was not remembered";

    // Return pastes the selected clip, the first one.
    ASSERT_TRUE(xdotool({"key", "Return"}));
    ASSERT_TRUE(waitUntil([&] { return fixture.text() == "charlie"; }, 30000))
        << fixture.text().toStdString();
    EXPECT_EQ(model().state(), NotchState::collapsed);
    EXPECT_EQ(clipboardSeenFromOutside(), "charlie");
    EXPECT_TRUE(fixtureHasKeyboard());

    // Ctrl+3 pastes the third clip, Ctrl still held when the panel closes.
    openByHotKey();
    ASSERT_TRUE(xdotool({"key", "ctrl+3"}));
    ASSERT_TRUE(waitUntil([&] { return fixture.text() == "charliealpha"; }, 30000))
        << fixture.text().toStdString();
    EXPECT_EQ(clipboardSeenFromOutside(), "alpha");
    // The pasted clip is the newest now, and there is still one of it.
    EXPECT_EQ(*f.clips.items().first().text, "alpha");
    EXPECT_EQ(f.clips.items().size(), 3);
}

TEST_F(NotchPasteX11Test, AClickOutsideCollapsesTheOpenPanel)
{
    add("one");
    openByHotKey();
    // A click on the panel itself keeps it: here, between the tabs and the clip count.
    const QRectF content = NotchGeometry::expandedContentRect(screen);
    const QPoint bar(int(content.center().x()), int(content.top()) + 12);
    ASSERT_TRUE(
        xdotool({"mousemove", QString::number(bar.x()), QString::number(bar.y()), "click", "1"}));
    // Then a wheel notch on the fixture, which closes nothing: once the desktop's input has
    // reached us up to it, the click before it has been handled.
    bool scrolled = false;
    bool expandedAtScroll = false;
    QObject::connect(&GlobalInputMonitor::shared(), &GlobalInputMonitor::event, notch.get(),
        [&](const GlobalInputEvent& e) {
            if (e.type == GlobalInputEvent::Type::scroll && !scrolled) {
                scrolled = true;
                expandedAtScroll = model().state() == NotchState::expanded;
            }
        });
    ASSERT_TRUE(xdotool({"mousemove", QString::number(fixture.field().x()),
        QString::number(fixture.field().y()), "click", "5"}));
    ASSERT_TRUE(waitUntil([&] { return scrolled; }, 30000));
    EXPECT_TRUE(expandedAtScroll);

    ASSERT_TRUE(xdotool({"mousemove", QString::number(fixture.field().x()),
        QString::number(fixture.field().y()), "click", "1"}));
    EXPECT_TRUE(waitUntil([&] { return model().state() == NotchState::collapsed; }, 30000));
}

TEST_F(NotchPasteX11Test, HoveringTheNotchOpensItOnlyWhenAllowed)
{
    const QString top = QString::number(screen.center().x());
    ASSERT_TRUE(xdotool({"mousemove", top, "0"}));
    ASSERT_TRUE(xRoundTrip());
    // A beat of the hover timer with the pointer on the notch.
    notch->hoverTick();
    EXPECT_EQ(model().state(), NotchState::collapsed);

    f.settings.setHoverToOpenNotch(true);
    xdotool({"mousemove", top, "600"});
    // Moved as a mouse moves it, through the input devices: a warp of the pointer is no
    // motion of a device, and the notch hears of motion only from the devices.
    PointerSynth::shared().moveTo({screen.center().x(), 0});
    ASSERT_TRUE(waitUntil([&] { return model().state() == NotchState::expanded; }, 30000));
    // Opened by hover, the panel leaves the keyboard with the program in front, also once
    // the window manager has dealt with the panel's window.
    ASSERT_TRUE(waitUntil([&] { return notch->panel()->windowHandle()->isExposed(); }, 30000));
    ASSERT_TRUE(windowManagerRoundTrip());
    EXPECT_TRUE(fixtureHasKeyboard());
    EXPECT_FALSE(notch->panel()->isActiveWindow());

    // Away from the panel it closes again by itself.
    xdotool({"mousemove", top, "900"});
    EXPECT_TRUE(waitUntil([&] { return model().state() == NotchState::collapsed; }, 30000));
}

TEST_F(NotchPasteX11Test, DraggingATextCardDropsItsText)
{
    add("dragged across");
    // Opened without the keyboard, as hovering does.
    notch->expand(NotchTab::clipboard, true, false);
    ClipStrip* strip = notch->expandedContent()->clipboardTab()->strip();
    // Shown and at rest, so that the card stays where it is pressed.
    ASSERT_TRUE(waitUntil(
        [&] {
            return strip->isVisible() && strip->items().size() == 1
                && notch->panel()->windowHandle()->isExposed() && !notch->rootView()->animating();
        },
        30000));
    ASSERT_TRUE(xRoundTrip());
    const QPoint card = strip->viewport()->mapToGlobal(strip->cardRect(0).center());
    const QPoint to = fixture.field();
    PointerSynth& pointer = PointerSynth::shared();
    // Through several points, as a hand moves, so that the drag starts and follows. The
    // button comes up only once both sides know the field takes the drop: a release before
    // the field's answer has reached the drag cancels it.
    std::vector<Hand::Step> steps{
        {{}, [&] { pointer.moveTo(card); }}, {{}, [&] { pointer.pressLeft(card); }}};
    for (int step = 1; step <= 12; ++step)
        steps.push_back({{}, [&, step] { pointer.moveTo(card + (to - card) * step / 12); }});
    // Meanwhile the hand trembles on the field, as a hand does: the drag tells the field
    // where it is again only when the pointer moves after the field's last answer. Released
    // in the end whatever happened, so that the drag's own event loop ends.
    QElapsedTimer holding;
    bool tremble = false;
    steps.push_back(
        {[&] {
             if (!holding.isValid())
                 holding.start();
             if ((fixture.dragOver() && dropAccepted()) || holding.elapsed() > AppProcess::kSlowMs)
                 return true;
             tremble = !tremble;
             pointer.moveTo(to + QPoint(tremble ? 1 : 0, 0));
             return false;
         },
            [&] { pointer.releaseLeft(to); }});
    Hand hand(std::move(steps));
    EXPECT_TRUE(waitUntil(
        [&] { return fixture.text().contains("dragged across"); }, 2 * AppProcess::kSlowMs))
        << fixture.text().toStdString() << (hand.done() ? "" : " (the button is still down)");
    if (!hand.done())
        pointer.releaseLeft(to);
}

namespace
{

// A terminal whose shell takes every byte it is sent, raw, into a file: what a paste
// typed into it, control characters included.
class Terminal
{
public:
    // `execute` puts the command into the terminal's arguments.
    Terminal(const QString& program,
        const std::function<QStringList(const QString& command)>& execute, const QString& folder)
        : ready_(folder + "/ready")
        , typed_(folder + "/typed")
    {
        const QString script = folder + "/listen.sh";
        QFile file(script);
        if (file.open(QIODevice::WriteOnly))
            file.write(QStringLiteral("stty raw -echo\n: > '%1'\nexec cat > '%2'\n")
                           .arg(ready_, typed_)
                           .toUtf8());
        file.close();
        // In UTF-8, as a desktop's terminal is: the paste is the clip's UTF-8 bytes.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("LC_ALL", "C.UTF-8");
        process_.setProcessEnvironment(environment);
        process_.start(program, execute("sh " + script));
    }
    ~Terminal()
    {
        process_.terminate();
        if (!process_.waitForFinished(3000))
            process_.kill();
        process_.waitForFinished(3000);
    }
    // Its window in front with the keyboard, and its shell listening.
    bool ready()
    {
        return process_.waitForStarted(30000)
            && waitUntil(
                [this] {
                    const auto front = FrontApplication::shared().current();
                    return QFile::exists(ready_) && front && front->pid == process_.processId();
                },
                30000);
    }
    QByteArray typed() const
    {
        QFile file(typed_);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QString ready_;
    QString typed_;
    QProcess process_;
};

} // namespace

// A clip pasted into a terminal arrives as its bytes, as a paste by hand would: Ctrl+V
// would type a control character (0x16) into the shell. xterm pastes with Shift+Insert from
// the PRIMARY selection; a VTE terminal with Ctrl+Shift+V from the clipboard.
TEST_F(NotchPasteX11Test, APasteReachesATerminalAsTheClipsBytes)
{
    const QString clip = QStringLiteral("echo 'héllo wörld' $HOME");
    const QByteArray bytes = clip.toUtf8();
    struct Case {
        const char* program;
        std::function<QStringList(const QString&)> execute;
    };
    const Case cases[] = {
        {"xterm", [](const QString& command) { return QStringList{"-e"} + command.split(' '); }},
        // sakura takes its command as one string.
        {"sakura",
            [](const QString& command) {
                return QStringList{"-x", command};
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        if (QStandardPaths::findExecutable(c.program).isEmpty()) {
            ADD_FAILURE() << c.program << " is not installed (scripts/setup.sh installs it)";
            continue;
        }
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        Terminal terminal(c.program, c.execute, folder.path());
        ASSERT_TRUE(terminal.ready()) << c.program << " never came up in front";
        // The user's own selection, made in another program, which the paste leaves as it was.
        const QByteArray selected = QByteArray("selected before the paste in ") + c.program;
        ASSERT_TRUE(xclip({"-selection", "primary"}, selected));
        add(clip);
        openByHotKey();
        ASSERT_TRUE(xdotool({"key", "Return"}));
        EXPECT_TRUE(waitUntil([&] { return terminal.typed().size() >= bytes.size(); }, 30000));
        EXPECT_EQ(terminal.typed(), bytes);
        EXPECT_FALSE(terminal.typed().contains('\x16'));
        EXPECT_TRUE(waitUntil([&] { return primarySelectionText() == selected; }, 30000))
            << "the selection holds " << primarySelectionText().constData();
    }
}

// A pointer moved by an absolute device (a VNC viewer, Barrier, xdotool) makes no raw
// motion: the notch still opens when it lands there.
TEST_F(NotchPasteX11Test, HoveringOpensTheNotchHoweverThePointerArrived)
{
    f.settings.setHoverToOpenNotch(true);
    const QString x = QString::number(screen.center().x());
    ASSERT_TRUE(xdotool({"mousemove", x, "600"}));
    ASSERT_TRUE(xRoundTrip());
    ASSERT_EQ(model().state(), NotchState::collapsed);
    ASSERT_TRUE(xdotool({"mousemove", x, "0"}));
    EXPECT_TRUE(waitUntil([&] { return model().state() == NotchState::expanded; }, 30000));
    xdotool({"mousemove", x, "900"});
    EXPECT_TRUE(waitUntil([&] { return model().state() == NotchState::collapsed; }, 30000));
}

// The clipboard reader against an owner of the test's own, which makes each copy only once
// the one before has been read: the reader must read every copy by itself while the main
// thread is held.
#include "platform/ClipboardReader.h"
#include "platform/DesktopEntries.h"
#include "platform/FrontApplication.h"
#include "platform/X11ClipboardOwner.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <atomic>
#include <cstring>
#include <future>
#include <gtest/gtest.h>
#include <iostream>
#include <list>
#include <thread>
#include <utility>

namespace
{

// A reader that reads each change's UTF-8 text; what it read, in order, "<none>" for a
// change it could not read, lands in `texts`.
std::unique_ptr<ClipboardReader> textReader(QStringList& texts)
{
    std::unique_ptr<ClipboardReader> reader = ClipboardReader::create();
    if (!reader->reportsChanges() || !reader->readEachChange([](const ClipboardContent& soFar) {
            return soFar.offered.contains("UTF8_STRING") && !soFar.data.contains("UTF8_STRING")
                ? QStringLiteral("UTF8_STRING")
                : QString();
        }))
        return nullptr;
    QObject::connect(reader.get(), &ClipboardReader::changeRead,
        [&texts](const std::optional<ClipboardContent>& content) {
            texts.append(content && content->text ? *content->text : QStringLiteral("<none>"));
        });
    return reader;
}

// A text reader that also notes the program each change's owner names, "<none>" for a
// change it could not read, in `owners`.
std::unique_ptr<ClipboardReader> ownerReader(QStringList& texts, QList<WindowProgram>& owners)
{
    std::unique_ptr<ClipboardReader> reader = textReader(texts);
    if (reader) {
        QObject::connect(reader.get(), &ClipboardReader::changeRead,
            [&owners](const std::optional<ClipboardContent>& content) {
                owners.append(content ? content->owner : WindowProgram{"<none>", "<none>"});
            });
    }
    return reader;
}

QStringList copies(int count)
{
    QStringList copied;
    for (int i = 0; i < count; ++i)
        copied.append(QStringLiteral("copy %1").arg(i));
    return copied;
}

} // namespace

// Each copy is read at its change, on the reader's own thread: none waits for the main
// thread, which here does not run at all until the owner is done.
TEST(ClipboardReaderX11, ReadsEachCopyAtItsChangeWhileTheMainThreadIsHeld)
{
    QStringList texts;
    const std::unique_ptr<ClipboardReader> reader = textReader(texts);
    ASSERT_TRUE(reader);
    int changes = 0;
    QObject::connect(reader.get(), &ClipboardReader::changed, [&] { ++changes; });

    constexpr int kCopies = 30;
    const QStringList copied = copies(kCopies);
    std::atomic<int> read{0};
    std::promise<void> served;
    std::promise<void> release;
    std::thread owner([&] {
        X11ClipboardOwner x;
        for (int i = 0; i < kCopies; ++i) {
            x.take(copied[i].toUtf8());
            if (x.serve(QDeadlineTimer(3000), X11ClipboardOwner::Until::textRead))
                ++read;
        }
        served.set_value();
        // Still the owner while the last copy's content is taken.
        release.get_future().wait();
    });
    // The main thread does not run its event loop until every copy has been served.
    served.get_future().wait();
    EXPECT_EQ(read.load(), kCopies);

    const bool allRead = waitUntil([&] { return texts.size() >= kCopies; });
    release.set_value();
    owner.join();
    ASSERT_TRUE(allRead);
    EXPECT_EQ(changes, kCopies);
    EXPECT_EQ(texts, copied);
}

// A copy tool that quits once the next copy takes the clipboard over answers only the
// requests made while its copy was the clipboard's. Here the next copy comes the moment
// the first owner is asked for its formats: the first copy's text must have been asked for
// in the same round, or it is read from the next owner, and the first copy is lost.
TEST(ClipboardReaderX11, ReadsTheCopyOfAnOwnerReplacedAsItAnswers)
{
    QStringList texts;
    const std::unique_ptr<ClipboardReader> reader = textReader(texts);
    ASSERT_TRUE(reader);

    std::atomic<bool> firstServed{false};
    std::atomic<bool> secondRead{false};
    std::thread owners([&] {
        X11ClipboardOwner first;
        X11ClipboardOwner second;
        bool replaced = false;
        first.beforeEachAnswer([&](xcb_atom_t target) {
            if (target != first.targetsAtom() || replaced)
                return;
            replaced = true;
            second.take("copy 1");
            second.sync();
        });
        first.take("copy 0");
        first.serve(QDeadlineTimer(5000), X11ClipboardOwner::Until::replaced);
        firstServed = replaced;
        secondRead = second.serve(QDeadlineTimer(5000), X11ClipboardOwner::Until::textRead);
    });
    const bool bothRead = waitUntil([&] { return texts.size() >= 2; });
    owners.join();
    ASSERT_TRUE(firstServed.load());
    ASSERT_TRUE(bothRead);
    EXPECT_TRUE(secondRead.load());
    EXPECT_EQ(texts, copies(2));
}

// A copy made while the owner before it is slow to answer is asked for at its change, not
// after that answer: by then a third copy has replaced it, and its tool has quit.
TEST(ClipboardReaderX11, AsksEachNewOwnerWhileAnEarlierOneIsSlowToAnswer)
{
    QStringList texts;
    const std::unique_ptr<ClipboardReader> reader = textReader(texts);
    ASSERT_TRUE(reader);

    std::atomic<bool> middleRead{false};
    std::atomic<bool> lastRead{false};
    std::thread owners([&] {
        X11ClipboardOwner slow;
        X11ClipboardOwner middle;
        X11ClipboardOwner last;
        bool replaced = false;
        // The first owner answers nothing until the second copy has been read (or a second
        // has passed) and a third copy has replaced the second.
        slow.beforeEachAnswer([&](xcb_atom_t) {
            if (replaced)
                return;
            replaced = true;
            middle.take("copy 1");
            middleRead = middle.serve(QDeadlineTimer(1000), X11ClipboardOwner::Until::textRead);
            last.take("copy 2");
            last.sync();
        });
        slow.take("copy 0");
        slow.serve(QDeadlineTimer(5000), X11ClipboardOwner::Until::replaced);
        lastRead = last.serve(QDeadlineTimer(5000), X11ClipboardOwner::Until::textRead);
    });
    const bool allRead = waitUntil([&] { return texts.size() >= 3; });
    owners.join();
    ASSERT_TRUE(allRead);
    EXPECT_TRUE(middleRead.load());
    EXPECT_TRUE(lastRead.load());
    EXPECT_EQ(texts, copies(3));
}

// A large copy whose owner sends it slowly, in pieces, is given up when another program
// copies meanwhile: the later copy is read at once, not once the large one is over, and
// the large one is still read through to its end, so that its owner is left free.
TEST(ClipboardReaderX11, ACopyMadeDuringASlowLargeReadIsReadAtOnce)
{
    QStringList texts;
    QList<qint64> readAt;
    const std::unique_ptr<ClipboardReader> reader = textReader(texts);
    ASSERT_TRUE(reader);
    QObject::connect(
        reader.get(), &ClipboardReader::changeRead, [&](const std::optional<ClipboardContent>&) {
            readAt.append(X11ClipboardOwner::monotonicMs());
        });

    // 64 pieces of 4 kB, 60 ms apart: about 4 s for the whole.
    const QByteArray large(64 * 4096, 'L');
    std::atomic<int> piecesSent{0};
    std::atomic<int> largeEnded{-1};
    std::atomic<qint64> lateTakenAt{0};
    std::thread owners([&] {
        X11ClipboardOwner slow;
        X11ClipboardOwner late;
        slow.sendSlowly(4096, 60);
        slow.take(large);
        // The late copy comes once the large one's transfer is under way.
        const QDeadlineTimer firstPieces(10000);
        while (slow.piecesSent() < 2 && !firstPieces.hasExpired())
            slow.serve(QDeadlineTimer(10), X11ClipboardOwner::Until::deadline);
        late.take("late copy");
        late.sync();
        lateTakenAt = X11ClipboardOwner::monotonicMs();
        // Both serve, each in turn, until the late copy is read and the large one is over.
        bool lateRead = false;
        const QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired() && !(lateRead && slow.transfersEnded() > 0)) {
            lateRead |= late.serve(QDeadlineTimer(5), X11ClipboardOwner::Until::textRead);
            slow.serve(QDeadlineTimer(5), X11ClipboardOwner::Until::transfersDone);
        }
        piecesSent = slow.piecesSent();
        largeEnded = slow.transfersEnded();
    });
    const bool bothRead = waitUntil([&] { return texts.size() >= 2; }, 20000);
    owners.join();
    ASSERT_TRUE(bothRead) << texts.join(" | ").toStdString();
    EXPECT_EQ(texts, QStringList({"<none>", "late copy"}));
    const qint64 delay = readAt.value(1) - lateTakenAt.load();
    std::cout << "the late copy was read " << delay << " ms after it was made\n";
    EXPECT_LT(delay, 1000);
    // The owner of the large copy sent every piece and its end.
    EXPECT_EQ(piecesSent.load(), 64);
    EXPECT_EQ(largeEnded.load(), 1);
}

namespace
{

// A window of the test's own connection, never shown, with the properties `set` gives it.
class Props
{
public:
    Props()
        : conn_(xcb_connect(nullptr, nullptr))
    {
    }
    ~Props()
    {
        for (const xcb_window_t w : made_)
            xcb_destroy_window(conn_, w);
        xcb_disconnect(conn_);
    }
    xcb_window_t window()
    {
        const xcb_window_t w = xcb_generate_id(conn_);
        xcb_create_window(conn_, XCB_COPY_FROM_PARENT, w,
            xcb_setup_roots_iterator(xcb_get_setup(conn_)).data->root, 0, 0, 1, 1, 0,
            XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        made_.append(w);
        return w;
    }
    void setClass(xcb_window_t w, const QByteArray& instance, const QByteArray& windowClass)
    {
        const QByteArray value = instance + '\0' + windowClass + '\0';
        xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
            quint32(value.size()), value.constData());
    }
    void setWindow(xcb_window_t w, const char* property, xcb_window_t to)
    {
        const xcb_atom_t atom = property == QByteArray("WM_TRANSIENT_FOR")
            ? xcb_atom_t(XCB_ATOM_WM_TRANSIENT_FOR)
            : internAtom(conn_, property);
        xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, w, atom, XCB_ATOM_WINDOW, 32, 1, &to);
    }
    void sync() { free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr)); }

private:
    xcb_connection_t* conn_;
    QList<xcb_window_t> made_;
};

} // namespace

// Each copy comes with the program whose window owns it: named by the owner itself, or,
// for a helper window that names nothing (as toolkits own the clipboard from), by the
// window it is transient for, by its client leader, or by another top-level window of the
// same program that it never shows (a tray program's); one that leads nowhere is named by
// its process, which the X server knows. The owner stays until its name has been told.
// The last row is a program whose other windows go the moment it is asked for its copy,
// as a copy tool's go when it quits once read: it is named before it is asked.
TEST(ClipboardReaderX11, EachCopyNamesTheProgramOfItsOwner)
{
    QList<WindowProgram> owners;
    QStringList texts;
    const std::unique_ptr<ClipboardReader> reader = ownerReader(texts, owners);
    ASSERT_TRUE(reader);
    const QString executable = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    enum class Link { own, transient, leader, hiddenTopLevel, none, hiddenTopLevelGoneWhenAsked };
    for (const Link link : {Link::own, Link::transient, Link::leader, Link::hiddenTopLevel,
             Link::none, Link::hiddenTopLevelGoneWhenAsked}) {
        Props props;
        std::promise<std::pair<xcb_window_t, xcb_window_t>> made;
        std::promise<void> named;
        std::promise<void> told;
        std::atomic<bool> read{false};
        std::thread owner([&] {
            X11ClipboardOwner x;
            const xcb_window_t hidden = x.otherWindow();
            x.sync();
            made.set_value({x.window(), hidden});
            named.get_future().wait();
            if (link == Link::hiddenTopLevelGoneWhenAsked) {
                x.beforeEachAnswer([&x, hidden, gone = false](xcb_atom_t) mutable {
                    if (!std::exchange(gone, true))
                        x.destroyWindow(hidden);
                });
            }
            x.take("copy");
            read = x.serve(QDeadlineTimer(5000), X11ClipboardOwner::Until::textRead);
            told.get_future().wait();
        });
        const auto [window, hidden] = made.get_future().get();
        const xcb_window_t other = props.window();
        props.setClass(other, "editor", "Editor");
        switch (link) {
        case Link::own:
            props.setClass(window, "owner", "Owner");
            break;
        case Link::transient:
            props.setWindow(window, "WM_TRANSIENT_FOR", other);
            break;
        case Link::leader:
            props.setWindow(window, "WM_CLIENT_LEADER", other);
            break;
        case Link::hiddenTopLevel:
        case Link::hiddenTopLevelGoneWhenAsked:
            props.setClass(hidden, "tray", "Tray");
            break;
        case Link::none:
            break;
        }
        props.sync();
        const qsizetype before = owners.size();
        named.set_value();
        const bool reported = waitUntil([&] { return owners.size() > before; });
        told.set_value();
        owner.join();
        ASSERT_TRUE(read.load()) << int(link);
        ASSERT_TRUE(reported) << int(link);
        const WindowProgram got = owners.last();
        const QString expected = link == Link::own                                      ? "Owner"
            : link == Link::hiddenTopLevel || link == Link::hiddenTopLevelGoneWhenAsked ? "Tray"
            : link == Link::none                                                        ? executable
                                                                                        : "Editor";
        EXPECT_EQ(got.windowClass.toStdString(), expected.toStdString()) << int(link);
        EXPECT_EQ(got.byProcess, link == Link::none) << int(link);
        // The owner is this test's connection: its process, from the X server.
        EXPECT_EQ(got.pid, QCoreApplication::applicationPid()) << int(link);
    }
}

namespace
{

// A GTK 3 program owning the clipboard with a text, as Python tools do:
//   <script> <text> [<program name>]
// with no window of its own unless it is given a program name (which its client leader
// then carries as its WM_CLASS). Ends when another program takes the clipboard over.
constexpr char kGtkCopyScript[] = R"(#!/usr/bin/python3
import sys
import gi
gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import GLib
if len(sys.argv) > 2:
    GLib.set_prgname(sys.argv[2])
from gi.repository import Gdk, Gtk
window = Gtk.Invisible()
clipboard = Gdk.Atom.intern("CLIPBOARD", False)
Gtk.selection_add_target(window, clipboard, Gdk.Atom.intern("UTF8_STRING", False), 0)
window.connect("selection-get", lambda w, selection, i, t: selection.set_text(sys.argv[1], -1))
window.connect("selection-clear-event", lambda *args: Gtk.main_quit())
if not Gtk.selection_owner_set(window, clipboard, Gdk.CURRENT_TIME):
    sys.exit(1)
Gtk.main()
)";

// A shell script that copies with xclip, whose process serves the copy in the background
// until another program takes the clipboard over.
constexpr char kShellCopyScript[] = "#!/bin/sh\nprintf '%s' \"$1\" | xclip -selection clipboard\n";

bool writeProgram(const QString& path, const QByteArray& text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size()
        && f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

bool writeEntry(const QString& path, const QString& name, bool hidden)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly)
        && f.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\n%3")
                       .arg(name, QFileInfo(path).completeBaseName(),
                           hidden ? QStringLiteral("NoDisplay=true\n") : QString())
                       .toUtf8())
        > 0;
}

} // namespace

// Copies made by real programs, and the application each is credited to. A script's copy
// is its own only where an application shown in the menus goes by the script's name (its
// command name) or by its window's; never by the interpreter or the shell that runs it,
// nor by an entry hidden from the menus (Debian's Python has one). Such a copy has no
// application of its own, and the history credits it to the program in front.
TEST(ClipboardReaderX11, ACopyOfAScriptIsNeverCreditedToItsInterpreter)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString python = QFileInfo(QStringLiteral("/usr/bin/python3")).canonicalFilePath();
    ASSERT_TRUE(QFileInfo(python).isExecutable()) << "python3 is not installed";
    const QString apps = dir.filePath(QStringLiteral("applications"));
    ASSERT_TRUE(QDir().mkpath(apps));
    // The interpreter's entry as Debian ships it, beside the programs' own.
    ASSERT_TRUE(writeEntry(apps + "/" + QFileInfo(python).fileName() + ".desktop",
        QStringLiteral("Python (v%1)").arg(QFileInfo(python).fileName().mid(6)), true));
    ASSERT_TRUE(writeEntry(apps + "/notekeeper.desktop", QStringLiteral("Note Keeper"), false));
    ASSERT_TRUE(writeEntry(apps + "/traynote.desktop", QStringLiteral("Tray Note"), false));
    ASSERT_TRUE(writeEntry(apps + "/syncd.desktop", QStringLiteral("Sync Helper"), true));
    for (const char* name : {"copy.py", "copytool", "traynote", "syncd"})
        ASSERT_TRUE(writeProgram(dir.filePath(name), kGtkCopyScript));
    ASSERT_TRUE(writeProgram(dir.filePath("copy.sh"), kShellCopyScript));
    DesktopEntries entries({apps});
    const std::unique_ptr<FrontApplication> front = FrontApplication::create(entries);

    QList<WindowProgram> owners;
    QStringList texts;
    const std::unique_ptr<ClipboardReader> reader = ownerReader(texts, owners);
    ASSERT_TRUE(reader);

    struct Case {
        const char* what;
        QString program;
        QStringList arguments;
        // The application's name; empty: none, the copy is the front program's.
        QString credited;
    };
    const QList<Case> cases = {
        {"python3 running a script", python, {dir.filePath("copy.py")}, {}},
        {"a script run by its name", dir.filePath("copytool"), {}, {}},
        {"a script with a hidden entry", dir.filePath("syncd"), {}, {}},
        {"a shell script copying with xclip", "/bin/sh", {dir.filePath("copy.sh")}, {}},
        {"a script whose window names it", dir.filePath("copy.py"), {}, "Note Keeper"},
        {"a script with an entry of its own", dir.filePath("traynote"), {}, "Tray Note"},
    };
    std::list<QProcess> processes;
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const QString text = QStringLiteral("copy %1").arg(i);
        QStringList arguments = c.arguments;
        arguments.append(text);
        if (c.credited == "Note Keeper")
            arguments.append(QStringLiteral("notekeeper"));
        QProcess& process = processes.emplace_back();
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(c.program, arguments);
        ASSERT_TRUE(process.waitForStarted(5000)) << c.what;
        ASSERT_TRUE(waitUntil([&] { return texts.contains(text); }, 20000)) << c.what;
        const WindowProgram owner = owners.at(texts.indexOf(text));
        const FrontApp app = front->application(owner);
        std::cout << c.what << ": "
                  << (app.id.isEmpty() ? "(the front program)" : app.name.toStdString()) << "  ["
                  << owner.instance.toStdString() << " / " << owner.windowClass.toStdString()
                  << (owner.byProcess ? ", by process" : "") << "]\n";
        EXPECT_EQ((app.id.isEmpty() ? QString() : app.name).toStdString(), c.credited.toStdString())
            << c.what;
        EXPECT_EQ(app.id.isEmpty(), c.credited.isEmpty()) << c.what;
    }
    // The last copy's program ends once the clipboard is taken from it.
    X11ClipboardOwner last;
    last.take("taken back");
    last.sync();
    for (QProcess& process : processes)
        EXPECT_TRUE(process.state() == QProcess::NotRunning || process.waitForFinished(10000));
}

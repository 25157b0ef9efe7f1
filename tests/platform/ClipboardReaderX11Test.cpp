// The clipboard reader against an owner of the test's own, which makes each copy only once
// the one before has been read: the reader must read every copy by itself while the main
// thread is held.
#include "platform/ClipboardReader.h"
#include "platform/X11ClipboardOwner.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QStringList>
#include <atomic>
#include <cstring>
#include <future>
#include <gtest/gtest.h>
#include <iostream>
#include <thread>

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
// its process, which the X server knows.
TEST(ClipboardReaderX11, EachCopyNamesTheProgramOfItsOwner)
{
    QList<WindowProgram> owners;
    QStringList texts;
    std::unique_ptr<ClipboardReader> reader = textReader(texts);
    ASSERT_TRUE(reader);
    QObject::connect(reader.get(), &ClipboardReader::changeRead,
        [&owners](const std::optional<ClipboardContent>& content) {
            owners.append(content ? content->owner : WindowProgram{"<none>", "<none>"});
        });
    const QString executable = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    enum class Link { own, transient, leader, hiddenTopLevel, none };
    for (const Link link :
        {Link::own, Link::transient, Link::leader, Link::hiddenTopLevel, Link::none}) {
        Props props;
        std::promise<std::pair<xcb_window_t, xcb_window_t>> made;
        std::promise<void> named;
        std::atomic<bool> read{false};
        std::thread owner([&] {
            X11ClipboardOwner x;
            const xcb_window_t hidden = x.otherWindow();
            x.sync();
            made.set_value({x.window(), hidden});
            named.get_future().wait();
            x.take("copy");
            read = x.serve(QDeadlineTimer(5000), X11ClipboardOwner::Until::textRead);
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
            props.setClass(hidden, "tray", "Tray");
            break;
        case Link::none:
            break;
        }
        props.sync();
        const qsizetype before = owners.size();
        named.set_value();
        owner.join();
        ASSERT_TRUE(read.load());
        ASSERT_TRUE(waitUntil([&] { return owners.size() > before; }));
        const WindowProgram got = owners.last();
        const QString expected = link == Link::own ? "Owner"
            : link == Link::hiddenTopLevel         ? "Tray"
            : link == Link::none                   ? executable
                                                   : "Editor";
        EXPECT_EQ(got.windowClass, expected) << int(link);
        EXPECT_EQ(got.byProcess, link == Link::none) << int(link);
        // The owner is this test's connection: its process, from the X server.
        EXPECT_EQ(got.pid, QCoreApplication::applicationPid()) << int(link);
    }
}

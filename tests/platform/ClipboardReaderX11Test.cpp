// The clipboard reader against an owner of the test's own, which makes each copy only once
// the one before has been read: the reader must read every copy by itself while the main
// thread is held.
#include "platform/ClipboardReader.h"
#include "support/TestSupport.h"

#include <QDeadlineTimer>
#include <QStringList>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <future>
#include <gtest/gtest.h>
#include <poll.h>
#include <thread>
#include <xcb/xcb.h>

namespace
{

// Owns CLIPBOARD on a connection of its own and offers UTF8_STRING.
class Owner
{
public:
    Owner()
        : conn_(xcb_connect(nullptr, nullptr))
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data;
        window_ = xcb_generate_id(conn_);
        xcb_create_window(conn_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
            XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        clipboard_ = atom("CLIPBOARD");
        targets_ = atom("TARGETS");
        utf8_ = atom("UTF8_STRING");
    }
    ~Owner() { xcb_disconnect(conn_); }

    // Takes the clipboard over with `text` and serves it until its text has been asked
    // for, or for `timeoutMs`; whether it was.
    bool copyAndWaitForRead(const QByteArray& text, int timeoutMs)
    {
        xcb_set_selection_owner(conn_, window_, clipboard_, XCB_CURRENT_TIME);
        xcb_flush(conn_);
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            xcb_generic_event_t* event = xcb_poll_for_event(conn_);
            if (!event) {
                pollfd fd{xcb_get_file_descriptor(conn_), POLLIN, 0};
                ::poll(&fd, 1, int(std::max<qint64>(1, deadline.remainingTime())));
                continue;
            }
            bool read = false;
            if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST)
                read = answer(*reinterpret_cast<xcb_selection_request_event_t*>(event), text);
            free(event);
            if (read)
                return true;
        }
        return false;
    }

private:
    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            conn_, xcb_intern_atom(conn_, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return value;
    }

    // Whether the request was for the text.
    bool answer(const xcb_selection_request_event_t& request, const QByteArray& text)
    {
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = request.property;
        if (request.target == targets_) {
            const xcb_atom_t offered[] = {targets_, utf8_};
            xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, request.requestor, request.property,
                XCB_ATOM_ATOM, 32, 2, offered);
        } else if (request.target == utf8_) {
            xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, request.requestor, request.property,
                utf8_, 8, uint32_t(text.size()), text.constData());
        } else {
            notify.property = XCB_ATOM_NONE;
        }
        xcb_send_event(conn_, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
            reinterpret_cast<const char*>(&notify));
        xcb_flush(conn_);
        return request.target == utf8_;
    }

    xcb_connection_t* conn_;
    xcb_window_t window_ = XCB_WINDOW_NONE;
    xcb_atom_t clipboard_ = XCB_ATOM_NONE;
    xcb_atom_t targets_ = XCB_ATOM_NONE;
    xcb_atom_t utf8_ = XCB_ATOM_NONE;
};

} // namespace

// Each copy is read at its change, on the reader's own thread: none waits for the main
// thread, which here does not run at all until the owner is done.
TEST(ClipboardReaderX11, ReadsEachCopyAtItsChangeWhileTheMainThreadIsHeld)
{
    const std::unique_ptr<ClipboardReader> reader = ClipboardReader::create();
    ASSERT_TRUE(reader->reportsChanges());
    ASSERT_TRUE(reader->readEachChange([](const ClipboardContent& soFar) {
        return soFar.offered.contains("UTF8_STRING") && !soFar.data.contains("UTF8_STRING")
            ? QStringLiteral("UTF8_STRING")
            : QString();
    }));
    int changes = 0;
    QStringList texts;
    QObject::connect(reader.get(), &ClipboardReader::changed, [&] { ++changes; });
    QObject::connect(reader.get(), &ClipboardReader::changeRead,
        [&](const std::optional<ClipboardContent>& content) {
            texts.append(content && content->text ? *content->text : QStringLiteral("<none>"));
        });

    constexpr int kCopies = 30;
    QStringList copied;
    for (int i = 0; i < kCopies; ++i)
        copied.append(QStringLiteral("copy %1").arg(i));
    std::atomic<int> read{0};
    std::promise<void> served;
    std::promise<void> release;
    std::thread owner([&] {
        Owner x;
        for (int i = 0; i < kCopies; ++i) {
            if (x.copyAndWaitForRead(copied[i].toUtf8(), 3000))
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

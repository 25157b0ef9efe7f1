#include "platform/linux/X11ScreenGrabber.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xfixes.h>

namespace
{

template <typename T> struct Reply {
    T* value;
    explicit Reply(T* v)
        : value(v)
    {
    }
    ~Reply() { std::free(value); }
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    T* operator->() const { return value; }
    explicit operator bool() const { return value != nullptr; }
};

// Source-over of one premultiplied ARGB pixel onto an opaque BGRX one.
inline void blend(uint8_t* dst, uint32_t argb)
{
    const uint32_t a = argb >> 24;
    if (a == 0)
        return;
    const uint32_t keep = 255 - a;
    for (int c = 0; c < 3; ++c) {
        const uint32_t src = (argb >> (8 * c)) & 0xff;
        dst[c] = uint8_t(std::min<uint32_t>(255, src + (dst[c] * keep + 127) / 255));
    }
}

} // namespace

std::unique_ptr<X11ScreenGrabber> X11ScreenGrabber::open(QRect area, QString* error)
{
    const auto fail = [error](const char* why) {
        if (error)
            *error = QString::fromUtf8(why);
        return nullptr;
    };
    int screenNumber = 0;
    xcb_connection_t* conn = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(conn)) {
        xcb_disconnect(conn);
        return fail("no X display");
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn));
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    const xcb_screen_t* screen = it.data;
    const QRect rootRect(0, 0, screen->width_in_pixels, screen->height_in_pixels);
    if (area.isEmpty() || !rootRect.contains(area) || screen->root_depth < 24) {
        xcb_disconnect(conn);
        return fail("the area is not on the screen");
    }
    std::unique_ptr<X11ScreenGrabber> grabber(new X11ScreenGrabber(conn, screen->root, area));
    if (!grabber->attachSharedMemory())
        grabber->plain_.resize(size_t(grabber->stride()) * area.height());

    const xcb_query_extension_reply_t* fixes = xcb_get_extension_data(conn, &xcb_xfixes_id);
    if (fixes && fixes->present) {
        Reply<xcb_xfixes_query_version_reply_t> version(xcb_xfixes_query_version_reply(
            conn, xcb_xfixes_query_version(conn, XCB_XFIXES_MAJOR_VERSION, 0), nullptr));
        grabber->xfixes_ = version && version->major_version >= 1;
    }
    return grabber;
}

X11ScreenGrabber::X11ScreenGrabber(xcb_connection_t* conn, xcb_window_t root, QRect area)
    : conn_(conn)
    , root_(root)
    , area_(area)
{
}

X11ScreenGrabber::~X11ScreenGrabber()
{
    if (segment_)
        xcb_shm_detach(conn_, segment_);
    xcb_disconnect(conn_);
    if (shared_)
        shmdt(shared_);
}

bool X11ScreenGrabber::attachSharedMemory()
{
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(conn_, &xcb_shm_id);
    if (!shm || !shm->present)
        return false;
    shmId_ = shmget(IPC_PRIVATE, size_t(stride()) * area_.height(), IPC_CREAT | 0600);
    if (shmId_ < 0)
        return false;
    void* memory = shmat(shmId_, nullptr, 0);
    if (memory == reinterpret_cast<void*>(-1)) {
        shmctl(shmId_, IPC_RMID, nullptr);
        return false;
    }
    shared_ = static_cast<uint8_t*>(memory);
    segment_ = xcb_generate_id(conn_);
    xcb_generic_error_t* failure
        = xcb_request_check(conn_, xcb_shm_attach_checked(conn_, segment_, shmId_, false));
    // Marked for removal at once: it goes away with the last detach, even after a crash.
    shmctl(shmId_, IPC_RMID, nullptr);
    if (failure) {
        std::free(failure);
        segment_ = 0;
        shmdt(shared_);
        shared_ = nullptr;
        return false;
    }
    return true;
}

const uint8_t* X11ScreenGrabber::grab()
{
    if (shared_) {
        Reply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(conn_,
            xcb_shm_get_image(conn_, root_, int16_t(area_.x()), int16_t(area_.y()),
                uint16_t(area_.width()), uint16_t(area_.height()), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
                segment_, 0),
            nullptr));
        if (!reply)
            return nullptr;
    } else if (!readPlain()) {
        return nullptr;
    }
    paintOverHiddenWindows();
    drawPointer();
    return shared_ ? shared_ : plain_.data();
}

bool X11ScreenGrabber::readPlain()
{
    Reply<xcb_get_image_reply_t> reply(xcb_get_image_reply(conn_,
        xcb_get_image(conn_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, int16_t(area_.x()),
            int16_t(area_.y()), uint16_t(area_.width()), uint16_t(area_.height()), ~0u),
        nullptr));
    if (!reply || size_t(xcb_get_image_data_length(reply.value)) < plain_.size())
        return false;
    std::memcpy(plain_.data(), xcb_get_image_data(reply.value), plain_.size());
    return true;
}

void X11ScreenGrabber::drawPointer()
{
    if (!xfixes_)
        return;
    Reply<xcb_xfixes_get_cursor_image_reply_t> cursor(
        xcb_xfixes_get_cursor_image_reply(conn_, xcb_xfixes_get_cursor_image(conn_), nullptr));
    if (!cursor)
        return;
    const uint32_t* pixels = xcb_xfixes_get_cursor_image_cursor_image(cursor.value);
    uint8_t* picture = shared_ ? shared_ : plain_.data();
    const int left = cursor->x - cursor->xhot - area_.x();
    const int top = cursor->y - cursor->yhot - area_.y();
    for (int row = 0; row < cursor->height; ++row) {
        const int y = top + row;
        if (y < 0 || y >= area_.height())
            continue;
        for (int col = 0; col < cursor->width; ++col) {
            const int x = left + col;
            if (x < 0 || x >= area_.width())
                continue;
            blend(
                picture + size_t(y) * stride() + size_t(x) * 4, pixels[row * cursor->width + col]);
        }
    }
}

void X11ScreenGrabber::setHiddenWindows(std::vector<uint32_t> windows)
{
    hidden_ = std::move(windows);
}

// X gives no way to leave one window out of a picture of the root, so our panels are
// painted over with black where they lie: the desktop under them is not known, and black
// shows plainly that something was left out rather than inventing content.
void X11ScreenGrabber::paintOverHiddenWindows()
{
    if (hidden_.empty())
        return;
    std::vector<xcb_get_window_attributes_cookie_t> shown;
    std::vector<xcb_get_geometry_cookie_t> sizes;
    std::vector<xcb_translate_coordinates_cookie_t> places;
    for (uint32_t window : hidden_) {
        shown.push_back(xcb_get_window_attributes(conn_, window));
        sizes.push_back(xcb_get_geometry(conn_, window));
        places.push_back(xcb_translate_coordinates(conn_, window, root_, 0, 0));
    }
    uint8_t* picture = shared_ ? shared_ : plain_.data();
    for (size_t i = 0; i < hidden_.size(); ++i) {
        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(conn_, shown[i], nullptr));
        Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(conn_, sizes[i], nullptr));
        Reply<xcb_translate_coordinates_reply_t> place(
            xcb_translate_coordinates_reply(conn_, places[i], nullptr));
        if (!attributes || !geometry || !place || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        const QRect window(place->dst_x, place->dst_y, geometry->width, geometry->height);
        const QRect cover = window.intersected(area_).translated(-area_.topLeft());
        for (int y = cover.top(); y <= cover.bottom(); ++y)
            std::memset(picture + size_t(y) * stride() + size_t(cover.left()) * 4, 0,
                size_t(cover.width()) * 4);
    }
}

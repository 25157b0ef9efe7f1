#include "platform/linux/X11ScreenGrabber.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/damage.h>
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
    grabber->watchDamage();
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
    std::free(pointer_);
    if (damage_)
        xcb_damage_destroy(conn_, damage_);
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

void X11ScreenGrabber::watchDamage()
{
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(conn_, &xcb_damage_id);
    if (!extension || !extension->present)
        return;
    Reply<xcb_damage_query_version_reply_t> version(xcb_damage_query_version_reply(conn_,
        xcb_damage_query_version(conn_, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
        nullptr));
    if (!version)
        return;
    damage_ = xcb_generate_id(conn_);
    // Every change reported as it happens, so that nothing needs to be taken back.
    xcb_generic_error_t* failure = xcb_request_check(conn_,
        xcb_damage_create_checked(conn_, damage_, root_, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES));
    if (failure) {
        std::free(failure);
        damage_ = 0;
        return;
    }
    damageEvent_ = uint8_t(extension->first_event + XCB_DAMAGE_NOTIFY);
}

QRect X11ScreenGrabber::takeDamage()
{
    QRect dirty;
    while (xcb_generic_event_t* event = xcb_poll_for_event(conn_)) {
        if ((event->response_type & 0x7f) == damageEvent_) {
            const auto* notify = reinterpret_cast<const xcb_damage_notify_event_t*>(event);
            const QRect where(
                notify->area.x, notify->area.y, notify->area.width, notify->area.height);
            dirty |= where.intersected(area_).translated(-area_.topLeft());
        }
        std::free(event);
    }
    return dirty;
}

const uint8_t* X11ScreenGrabber::grab()
{
    if (xcb_connection_has_error(conn_))
        return nullptr;
    const QRect whole(QPoint(0, 0), area_.size());
    QRect dirty = grabbed_ && damage_ ? takeDamage() : whole;
    const QRect pointer = fetchPointer();
    const uint32_t serial = pointer_ ? pointer_->cursor_serial : 0;
    if (pointer != lastPointer_ || serial != lastPointerSerial_)
        dirty = dirty | lastPointer_ | pointer;
    const std::vector<QRect> hidden = hiddenRects();
    if (hidden != lastHidden_) {
        for (const QRect& r : lastHidden_)
            dirty |= r;
        for (const QRect& r : hidden)
            dirty |= r;
    }
    // The pointer is drawn over the picture: rows read again take all of it, so that it is
    // never drawn over an earlier drawing of itself.
    if (dirty.intersects(pointer))
        dirty |= pointer;
    changed_ = dirty.isEmpty() ? QRect() : QRect(0, dirty.top(), area_.width(), dirty.height());
    const bool ok = changed_.isEmpty() || read(changed_.top(), changed_.bottom() + 1);
    if (ok && !changed_.isEmpty()) {
        paintOver(hidden);
        if (changed_.intersects(pointer))
            drawPointer();
    }
    std::free(pointer_);
    pointer_ = nullptr;
    if (!ok) {
        // What is in the picture now is not known: the next grab reads all of it.
        grabbed_ = false;
        return nullptr;
    }
    lastPointer_ = pointer;
    lastPointerSerial_ = serial;
    lastHidden_ = hidden;
    grabbed_ = true;
    return shared_ ? shared_ : plain_.data();
}

bool X11ScreenGrabber::read(int top, int end)
{
    const size_t offset = size_t(top) * stride();
    const auto y = int16_t(area_.y() + top);
    const auto rows = uint16_t(end - top);
    if (shared_) {
        Reply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(conn_,
            xcb_shm_get_image(conn_, root_, int16_t(area_.x()), y, uint16_t(area_.width()), rows,
                ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, segment_, uint32_t(offset)),
            nullptr));
        return bool(reply);
    }
    Reply<xcb_get_image_reply_t> reply(xcb_get_image_reply(conn_,
        xcb_get_image(conn_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, int16_t(area_.x()), y,
            uint16_t(area_.width()), rows, ~0u),
        nullptr));
    const size_t bytes = size_t(rows) * stride();
    if (!reply || size_t(xcb_get_image_data_length(reply.value)) < bytes)
        return false;
    std::memcpy(plain_.data() + offset, xcb_get_image_data(reply.value), bytes);
    return true;
}

QRect X11ScreenGrabber::fetchPointer()
{
    std::free(pointer_);
    pointer_ = nullptr;
    if (!xfixes_)
        return {};
    pointer_
        = xcb_xfixes_get_cursor_image_reply(conn_, xcb_xfixes_get_cursor_image(conn_), nullptr);
    if (!pointer_)
        return {};
    const QRect where(pointer_->x - pointer_->xhot - area_.x(),
        pointer_->y - pointer_->yhot - area_.y(), pointer_->width, pointer_->height);
    return where.intersected(QRect(QPoint(0, 0), area_.size()));
}

void X11ScreenGrabber::drawPointer()
{
    if (!pointer_)
        return;
    const xcb_xfixes_get_cursor_image_reply_t* cursor = pointer_;
    const uint32_t* pixels = xcb_xfixes_get_cursor_image_cursor_image(cursor);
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

std::vector<QRect> X11ScreenGrabber::hiddenRects()
{
    std::vector<QRect> rects;
    if (hidden_.empty())
        return rects;
    std::vector<xcb_get_window_attributes_cookie_t> shown;
    std::vector<xcb_get_geometry_cookie_t> sizes;
    std::vector<xcb_translate_coordinates_cookie_t> places;
    for (uint32_t window : hidden_) {
        shown.push_back(xcb_get_window_attributes(conn_, window));
        sizes.push_back(xcb_get_geometry(conn_, window));
        places.push_back(xcb_translate_coordinates(conn_, window, root_, 0, 0));
    }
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
        if (!cover.isEmpty())
            rects.push_back(cover);
    }
    return rects;
}

// X gives no way to leave one window out of a picture of the root, so our panels are
// painted over with black where they lie: the desktop under them is not known, and black
// shows plainly that something was left out rather than inventing content.
void X11ScreenGrabber::paintOver(const std::vector<QRect>& rects)
{
    uint8_t* picture = shared_ ? shared_ : plain_.data();
    for (const QRect& cover : rects)
        for (int y = cover.top(); y <= cover.bottom(); ++y)
            std::memset(picture + size_t(y) * stride() + size_t(cover.left()) * 4, 0,
                size_t(cover.width()) * 4);
}

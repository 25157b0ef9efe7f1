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
    for (Picture& picture : grabber->pictures_) {
        if (!grabber->attachSharedMemory(picture))
            picture.plain.resize(size_t(grabber->stride()) * area.height());
        picture.stale = QRect(QPoint(0, 0), area.size());
    }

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
    for (const Picture& picture : pictures_)
        if (picture.segment)
            xcb_shm_detach(conn_, picture.segment);
    xcb_disconnect(conn_);
    for (const Picture& picture : pictures_)
        if (picture.shared)
            shmdt(picture.shared);
}

bool X11ScreenGrabber::attachSharedMemory(Picture& picture)
{
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(conn_, &xcb_shm_id);
    if (!shm || !shm->present)
        return false;
    const int id = shmget(IPC_PRIVATE, size_t(stride()) * area_.height(), IPC_CREAT | 0600);
    if (id < 0)
        return false;
    void* memory = shmat(id, nullptr, 0);
    if (memory == reinterpret_cast<void*>(-1)) {
        shmctl(id, IPC_RMID, nullptr);
        return false;
    }
    const uint32_t segment = xcb_generate_id(conn_);
    xcb_generic_error_t* failure
        = xcb_request_check(conn_, xcb_shm_attach_checked(conn_, segment, id, false));
    // Marked for removal at once: it goes away with the last detach, even after a crash.
    shmctl(id, IPC_RMID, nullptr);
    if (failure) {
        std::free(failure);
        shmdt(memory);
        return false;
    }
    picture.segment = segment;
    picture.shared = static_cast<uint8_t*>(memory);
    // Every page mapped now, rather than page by page as the first pictures are read: that
    // would slow down the first grabs of the recording.
    std::memset(picture.shared, 0, size_t(stride()) * area_.height());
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

std::vector<QRect> X11ScreenGrabber::takeDamage()
{
    std::vector<QRect> dirty;
    while (xcb_generic_event_t* event = xcb_poll_for_event(conn_)) {
        if ((event->response_type & 0x7f) == damageEvent_) {
            const auto* notify = reinterpret_cast<const xcb_damage_notify_event_t*>(event);
            const QRect where
                = QRect(notify->area.x, notify->area.y, notify->area.width, notify->area.height)
                      .intersected(area_)
                      .translated(-area_.topLeft());
            if (!where.isEmpty())
                dirty.push_back(where);
        }
        std::free(event);
    }
    return dirty;
}

QRect X11ScreenGrabber::outside(const std::vector<QRect>& damage, const std::vector<QRect>& hidden)
{
    QRect dirty;
    for (const QRect& where : damage)
        if (std::none_of(hidden.begin(), hidden.end(),
                [&](const QRect& cover) { return cover.contains(where); }))
            dirty |= where;
    return dirty;
}

void X11ScreenGrabber::request()
{
    if (requested_)
        return;
    requested_ = true;
    failed_ = xcb_connection_has_error(conn_) != 0;
    if (failed_)
        return;
    if (damage_) {
        // What our own panels paint, a pulsing dot or a ticking clock, lies under the black
        // they are covered with: it changes no picture that keeps them in the same place, and
        // a panel that moved or came and went is read again for that (see `collect`).
        const std::vector<QRect> damage = takeDamage();
        damageSince_ |= outside(damage, pictures_[last_].hidden);
        for (Picture& picture : pictures_)
            picture.stale |= outside(damage, picture.hidden);
    } else {
        // Without damage reports every picture is read whole.
        const QRect whole(QPoint(0, 0), area_.size());
        damageSince_ = whole;
        for (Picture& picture : pictures_)
            picture.stale = whole;
    }
    filling_ = 1 - last_;
    Picture& picture = pictures_[filling_];
    if (xfixes_)
        pointerCookie_ = xcb_xfixes_get_cursor_image(conn_);
    hiddenCookies_ = askHidden();
    read_ = picture.stale.isEmpty()
        ? Read{}
        : askRows(picture, picture.stale.top(), picture.stale.bottom() + 1);
    xcb_flush(conn_);
}

const uint8_t* X11ScreenGrabber::collect()
{
    request();
    requested_ = false;
    std::free(pointer_);
    pointer_ = nullptr;
    if (failed_)
        return nullptr;
    Picture& picture = pictures_[filling_];
    if (xfixes_)
        pointer_ = xcb_xfixes_get_cursor_image_reply(conn_, pointerCookie_, nullptr);
    const QRect pointer = pointerRect();
    const uint32_t serial = pointer_ ? pointer_->cursor_serial : 0;
    const std::vector<QRect> hidden = hiddenRects(hiddenCookies_);
    bool ok = waitRows(picture, read_);

    // Besides what changed on the screen, the rows where the pointer or the hidden windows
    // were drawn into this picture and are no more, or are drawn now. The pointer is drawn
    // over the picture: rows read again take all of it, so that it is never drawn over an
    // earlier drawing of itself.
    const auto overlays = [&](const QRect& pointerBefore, uint32_t serialBefore,
                              const std::vector<QRect>& hiddenBefore, QRect dirty) {
        if (pointer != pointerBefore || serial != serialBefore)
            dirty = dirty | pointerBefore | pointer;
        if (hidden != hiddenBefore) {
            for (const QRect& r : hiddenBefore)
                dirty |= r;
            for (const QRect& r : hidden)
                dirty |= r;
        }
        if (dirty.intersects(pointer))
            dirty |= pointer;
        return dirty;
    };
    const QRect dirty
        = overlays(picture.pointer, picture.pointerSerial, picture.hidden, picture.stale);
    if (ok && !dirty.isEmpty()) {
        // The rows not asked for yet, above and below those that were.
        const int top = dirty.top();
        const int end = dirty.bottom() + 1;
        const bool asked = read_.top < read_.end;
        const Read above = askRows(picture, top, asked ? std::min(end, read_.top) : end);
        const Read below = asked ? askRows(picture, std::max(top, read_.end), end) : Read{};
        const bool readAbove = waitRows(picture, above);
        ok = waitRows(picture, below) && readAbove;
        if (ok) {
            paintOver(picture, hidden, top, end);
            if (dirty.intersects(pointer))
                drawPointer(picture);
        }
    }
    if (!ok) {
        // What is in this picture now is not known: it is read whole next time.
        picture.stale = QRect(QPoint(0, 0), area_.size());
        picture.pointer = QRect();
        return nullptr;
    }
    const Picture& before = pictures_[last_];
    const QRect change = haveLast_
        ? overlays(before.pointer, before.pointerSerial, before.hidden, damageSince_)
        : QRect(QPoint(0, 0), area_.size());
    changed_ = change.isEmpty() ? QRect() : QRect(0, change.top(), area_.width(), change.height());
    damageSince_ = QRect();
    haveLast_ = true;
    picture.stale = QRect();
    picture.pointer = pointer;
    picture.pointerSerial = serial;
    picture.hidden = hidden;
    last_ = filling_;
    return picture.pixels();
}

X11ScreenGrabber::Read X11ScreenGrabber::askRows(Picture& picture, int top, int end)
{
    Read read;
    if (top >= end)
        return read;
    read.top = top;
    read.end = end;
    read.shm = picture.shared != nullptr;
    const auto y = int16_t(area_.y() + top);
    const auto rows = uint16_t(end - top);
    if (read.shm)
        read.sequence
            = xcb_shm_get_image(conn_, root_, int16_t(area_.x()), y, uint16_t(area_.width()), rows,
                ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, picture.segment, uint32_t(size_t(top) * stride()))
                  .sequence;
    else
        read.sequence = xcb_get_image(conn_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, int16_t(area_.x()),
            y, uint16_t(area_.width()), rows, ~0u)
                            .sequence;
    return read;
}

bool X11ScreenGrabber::waitRows(Picture& picture, const Read& read)
{
    if (read.top >= read.end)
        return true;
    if (read.shm) {
        Reply<xcb_shm_get_image_reply_t> reply(
            xcb_shm_get_image_reply(conn_, xcb_shm_get_image_cookie_t{read.sequence}, nullptr));
        return bool(reply);
    }
    Reply<xcb_get_image_reply_t> reply(
        xcb_get_image_reply(conn_, xcb_get_image_cookie_t{read.sequence}, nullptr));
    const size_t bytes = size_t(read.end - read.top) * stride();
    if (!reply || size_t(xcb_get_image_data_length(reply.value)) < bytes)
        return false;
    std::memcpy(
        picture.plain.data() + size_t(read.top) * stride(), xcb_get_image_data(reply.value), bytes);
    return true;
}

QRect X11ScreenGrabber::pointerRect() const
{
    if (!pointer_)
        return {};
    const QRect where(pointer_->x - pointer_->xhot - area_.x(),
        pointer_->y - pointer_->yhot - area_.y(), pointer_->width, pointer_->height);
    return where.intersected(QRect(QPoint(0, 0), area_.size()));
}

void X11ScreenGrabber::drawPointer(Picture& target)
{
    if (!pointer_)
        return;
    const xcb_xfixes_get_cursor_image_reply_t* cursor = pointer_;
    const uint32_t* pixels = xcb_xfixes_get_cursor_image_cursor_image(cursor);
    uint8_t* picture = target.pixels();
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

X11ScreenGrabber::HiddenCookies X11ScreenGrabber::askHidden()
{
    HiddenCookies cookies;
    for (uint32_t window : hidden_) {
        cookies.shown.push_back(xcb_get_window_attributes(conn_, window));
        cookies.sizes.push_back(xcb_get_geometry(conn_, window));
        cookies.places.push_back(xcb_translate_coordinates(conn_, window, root_, 0, 0));
    }
    return cookies;
}

std::vector<QRect> X11ScreenGrabber::hiddenRects(HiddenCookies& cookies)
{
    std::vector<QRect> rects;
    for (size_t i = 0; i < cookies.shown.size(); ++i) {
        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(conn_, cookies.shown[i], nullptr));
        Reply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(conn_, cookies.sizes[i], nullptr));
        Reply<xcb_translate_coordinates_reply_t> place(
            xcb_translate_coordinates_reply(conn_, cookies.places[i], nullptr));
        if (!attributes || !geometry || !place || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        const QRect window(place->dst_x, place->dst_y, geometry->width, geometry->height);
        const QRect cover = window.intersected(area_).translated(-area_.topLeft());
        if (!cover.isEmpty())
            rects.push_back(cover);
    }
    cookies = {};
    return rects;
}

// X gives no way to leave one window out of a picture of the root, so our panels are
// painted over with black where they lie: the desktop under them is not known, and black
// shows plainly that something was left out rather than inventing content.
void X11ScreenGrabber::paintOver(Picture& target, const std::vector<QRect>& rects, int top, int end)
{
    uint8_t* picture = target.pixels();
    for (const QRect& cover : rects)
        for (int y = std::max(top, cover.top()); y <= std::min(end - 1, cover.bottom()); ++y)
            std::memset(picture + size_t(y) * stride() + size_t(cover.left()) * 4, 0,
                size_t(cover.width()) * 4);
}

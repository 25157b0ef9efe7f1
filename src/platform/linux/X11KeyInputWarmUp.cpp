#include "platform/KeyInputWarmUp.h"
#include "platform/linux/X11Connection.h"

#include <QGuiApplication>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{

// A key of the keyboard that maps to no symbol at all, or 0.
xcb_keycode_t unmappedKey(xcb_connection_t* conn)
{
    const xcb_setup_t* setup = xcb_get_setup(conn);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> map(
        xcb_get_keyboard_mapping_reply(
            conn, xcb_get_keyboard_mapping(conn, setup->min_keycode, uint8_t(count)), nullptr),
        &std::free);
    if (!map || map->keysyms_per_keycode == 0)
        return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
    const int perKey = map->keysyms_per_keycode;
    const int keys = xcb_get_keyboard_mapping_keysyms_length(map.get()) / perKey;
    // From the top: the low codes are the keys of a real keyboard.
    for (int key = keys - 1; key >= 0; --key) {
        bool empty = true;
        for (int i = 0; i < perKey && empty; ++i)
            empty = syms[key * perKey + i] == 0;
        if (empty)
            return xcb_keycode_t(setup->min_keycode + key);
    }
    return 0;
}

} // namespace

bool KeyInputWarmUp::run(QWindow* window)
{
    static bool done = false;
    if (done || !window || QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    X11Connection* x = X11Connection::shared();
    if (!x)
        return false;
    xcb_connection_t* conn = x->connection();
    const xcb_keycode_t key = unmappedKey(conn);
    if (key == 0)
        return false;
    xcb_key_press_event_t press;
    std::memset(&press, 0, sizeof(press));
    press.response_type = XCB_KEY_PRESS;
    press.detail = key;
    press.time = XCB_CURRENT_TIME;
    press.root = x->root();
    press.event = xcb_window_t(window->winId());
    press.child = XCB_WINDOW_NONE;
    press.same_screen = 1;
    // Sent with no event mask, the key comes to this program only, the client that made
    // the window, and after whatever the server holds for it already.
    xcb_send_event(
        conn, 0, press.event, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&press));
    xcb_flush(conn);
    done = true;
    return true;
}

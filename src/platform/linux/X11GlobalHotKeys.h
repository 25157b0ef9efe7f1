#pragma once

#include "platform/GlobalHotKeys.h"

#include <QAbstractNativeEventFilter>
#include <QList>
#include <QSet>
#include <xcb/xcb.h>

// Passive key grabs on the root window of Qt's own X connection; the presses come in
// through Qt's native event filter, on the main thread.
class X11GlobalHotKeys final : public GlobalHotKeys, public QAbstractNativeEventFilter
{
public:
    explicit X11GlobalHotKeys(QObject* parent = nullptr);
    ~X11GlobalHotKeys() override;

    Grab grab(quint32 id, quint32 keysym, quint32 modifiers) override;
    void ungrabAll() override;
    Grab probe(quint32 keysym, quint32 modifiers) override;
    std::optional<quint32> plainKeysym(quint32 nativeScanCode) override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    struct KeyGrab {
        quint32 id;
        xcb_keycode_t keycode;
        uint16_t modifiers;
    };
    void ungrab(const KeyGrab& g);

    xcb_connection_t* conn_ = nullptr;
    xcb_window_t root_ = XCB_NONE;
    uint16_t relevantMask_ = 0; // the modifiers a grab is told apart by
    uint16_t numLockMask_ = XCB_MOD_MASK_2;
    QList<KeyGrab> grabs_;
    QSet<xcb_keycode_t> down_; // grabbed keys held now, to ignore auto-repeat
};

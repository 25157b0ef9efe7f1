#pragma once

#include "platform/PrimarySelection.h"

#include <QByteArray>
#include <QObject>
#include <functional>
#include <memory>
#include <xcb/xcb.h>

class QDeadlineTimer;
class QSocketNotifier;

// Watches PRIMARY through XFixes on a connection of its own and reads it with a
// conversion request of its own, waiting no longer than asked: Qt's clipboard would wait
// seconds for an owner that hangs.
class X11PrimarySelection final : public QObject, public PrimarySelection
{
public:
    explicit X11PrimarySelection(QObject* parent = nullptr);
    ~X11PrimarySelection() override;

    PrimaryOwner owner() override;
    std::optional<QString> text(int timeoutMs) override;

private:
    void drain();
    void handle(xcb_generic_event_t* event);
    // Waits for the next event matching `wanted`, handling the others; nullptr at the
    // deadline.
    xcb_generic_event_t* waitFor(
        const std::function<bool(xcb_generic_event_t*)>& wanted, const QDeadlineTimer& deadline);
    std::optional<QByteArray> convert(xcb_atom_t target, const QDeadlineTimer& deadline);
    bool sameClient(xcb_window_t a, xcb_window_t b) const;
    xcb_atom_t atom(const char* name);

    xcb_connection_t* conn_ = nullptr;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_window_t window_ = XCB_WINDOW_NONE;
    uint32_t idMask_ = 0;
    uint8_t xfixesEvent_ = 0;
    xcb_atom_t primary_ = XCB_ATOM_PRIMARY;
    xcb_atom_t property_ = XCB_ATOM_NONE;
    std::optional<quint32> changedAt_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

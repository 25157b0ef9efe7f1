#pragma once

#include "platform/PrimarySelection.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <memory>
#include <xcb/xcb.h>

class QSocketNotifier;

// Watches PRIMARY through XFixes on a connection of its own and reads it with a
// conversion request of its own. The answer comes as events on that connection, which a
// socket notifier hands to the main thread's event loop, so a read never blocks it; a
// timer ends a read whose owner does not answer in time (Qt's clipboard would wait
// seconds for an owner that hangs). Reads run one at a time, in the order asked.
// A selection lent to a paste is served by Qt; the requests for it are seen on their way
// there, through a filter of Qt's events.
class X11PrimarySelection final : public QObject,
                                  public PrimarySelection,
                                  public QAbstractNativeEventFilter
{
public:
    // How long a selection lent to a paste waits for the program pasted into to ask.
    static constexpr int kLendMs = 5000;
    // How long the owner of the selection kept has to answer.
    static constexpr int kKeepMs = 1000;

    explicit X11PrimarySelection(QObject* parent = nullptr);
    ~X11PrimarySelection() override;

    PrimaryOwner owner() override;
    void readText(int timeoutMs, QObject* context, TextDone done) override;
    void keepForPaste() override;
    void lentForPaste(std::optional<quint32> window) override;
    void pasteDropped() override;
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    struct Read {
        int timeoutMs = 0;
        QPointer<QObject> context;
        bool hasContext = false;
        TextDone done;
        QDeadlineTimer deadline;
        // UTF8_STRING first, then STRING.
        xcb_atom_t target = XCB_ATOM_NONE;
        // A large selection coming in pieces.
        bool incremental = false;
        QByteArray whole;
        // The type its pieces came as.
        xcb_atom_t type = XCB_ATOM_NONE;
    };

    // The selection kept for a paste, and where it is lent.
    struct Loan {
        quint64 id = 0;
        bool reading = false;
        std::optional<QString> kept{};
        // Nobody held the selection when it was kept: none is given back.
        bool noneSelected = false;
        bool lent = false;
        std::optional<quint32> window{};
        bool answered = false;
        // Due back once the read of what is kept ends.
        bool due = false;
    };

    void giveBack();
    void drain();
    // Takes in the owner changes that came with a reply, holding back the other events.
    void takeOwnerChanges();
    void handle(xcb_generic_event_t* event);
    void startNext();
    void request(xcb_atom_t target);
    void converted(const xcb_selection_notify_event_t* notify);
    void nextPiece();
    // Tries STRING after UTF8_STRING, else ends the read with nothing.
    void fallBack();
    void finish(const std::optional<QString>& text);
    // The bytes of a property of a text type as text.
    QString asText(xcb_atom_t type, const QByteArray& bytes) const;
    // The property's type and value, deleting it; nothing when it cannot be read whole.
    std::optional<std::pair<xcb_atom_t, QByteArray>> takeProperty();
    bool sameClient(xcb_window_t a, xcb_window_t b) const;
    xcb_atom_t atom(const char* name);

    xcb_connection_t* conn_ = nullptr;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_window_t window_ = XCB_WINDOW_NONE;
    uint32_t idMask_ = 0;
    uint8_t xfixesEvent_ = 0;
    xcb_atom_t primary_ = XCB_ATOM_PRIMARY;
    xcb_atom_t property_ = XCB_ATOM_NONE;
    xcb_atom_t utf8_ = XCB_ATOM_NONE;
    xcb_atom_t incr_ = XCB_ATOM_NONE;
    std::optional<quint32> changedAt_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::deque<std::unique_ptr<Read>> reads_;
    std::deque<xcb_generic_event_t*> held_;
    QTimer timeout_;
    xcb_atom_t targets_ = XCB_ATOM_NONE;
    xcb_atom_t timestamp_ = XCB_ATOM_NONE;
    std::optional<Loan> loan_;
    quint64 loans_ = 0;
    QTimer lendTimeout_;
};

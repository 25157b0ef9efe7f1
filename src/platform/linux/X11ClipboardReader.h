#pragma once

#include "platform/ClipboardReader.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <cstdint>
#include <memory>

class QSocketNotifier;
class X11ClipboardTransfer;
struct xcb_connection_t;

// Reads CLIPBOARD with conversion requests of its own, on a connection and a thread of
// their own: the thread waits for the owner's answers, however many pieces a large copy
// takes, and the main thread only receives the result. The owner changes come through
// XFixes on another connection, watched by the same thread, so that a change is read the
// moment it is reported, never after a wait for the main thread.
class X11ClipboardReader final : public ClipboardReader
{
public:
    explicit X11ClipboardReader(QObject* parent = nullptr);
    // Ends the read under way (at its next wait) and the thread.
    ~X11ClipboardReader() override;

    bool reportsChanges() const override;
    void read(Choose choose, QObject* context, Done done) override;
    bool readEachChange(Choose choose) override;

private:
    struct Waiting {
        QPointer<QObject> context;
        bool hasContext = false;
        Done done;
    };
    static uint32_t ownResourceBase();
    void deliver(quint64 id, std::optional<ClipboardContent> content);
    void watch();
    // The reader's thread: reports the changes waiting and asks their owners.
    void collectChanges();
    // The reader's thread: reads the changes reported, in their order.
    void drainChanges();

    xcb_connection_t* watch_ = nullptr;
    uint8_t xfixesEvent_ = 0;
    uint32_t ownBase_ = 0;
    // Made and used on the reader's thread.
    QSocketNotifier* notifier_ = nullptr;
    // Set on the main thread, used on the reader's.
    QMutex chooseLock_;
    Choose eachChange_;

    std::unique_ptr<X11ClipboardTransfer> transfer_;
    QThread thread_;
    QObject* worker_ = nullptr;
    quint64 nextId_ = 0;
    QHash<quint64, Waiting> waiting_;
};

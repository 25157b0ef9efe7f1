#pragma once

#include "core/MainQueue.h"
#include "platform/AccessibleTree.h"
#include "translate/PasteboardSnapshot.h"

#include <QHash>
#include <QObject>
#include <QPoint>
#include <QStringList>
#include <functional>
#include <optional>

class Accessibility;
class ClipboardMonitor;
class FrontApplication;
class KeySynth;
class Pasteboard;
class PrimarySelection;

// Reads the text selected in the program in front. It asks the accessibility tree first;
// when that gives nothing it may fall back to the PRIMARY selection, and then to a
// synthetic copy: the clipboard is saved, the program is made to copy (Ctrl+C, then the
// menu item bound to Ctrl+C), the copied text is read and the clipboard is put back,
// while the clipboard history is paused so that neither the copy nor the restore enters
// it. Password fields, lock screens and password managers are never read; file
// managers, panels, the desktop and terminals never get a synthetic copy.
// Main thread only; the accessibility tree is read on its own thread, and every completion
// runs exactly once, on the main thread, while the reader exists.
class SelectionReader : public QObject
{
    Q_OBJECT

public:
    using Completion = std::function<void(const std::optional<QString>& text)>;

    struct Services {
        AccessibleTree& tree;
        Accessibility& accessibility;
        FrontApplication& front;
        PrimarySelection& primary;
        KeySynth& keys;
        Pasteboard& pasteboard;
        ClipboardMonitor& clipboard;
        MainQueue& queue;
        qint64 ownPid;
    };

    explicit SelectionReader(Services services, QObject* parent = nullptr);
    static SelectionReader& shared();

    // The copy methods in the order they are tried.
    static const QStringList& copyMethods();
    // The text without U+FFFC object placeholders, when something but white space is
    // left; the cleaned text keeps its white space.
    static std::optional<QString> cleanedSelection(const std::optional<QString>& raw);

    // The selection as the accessibility tree reports it (not cleaned); nothing without
    // accessibility, without a selection, or in a password field.
    void readSelectedTextAX(std::function<void(const std::optional<QString>& text)> done);

    // The whole read. `at` is where the gesture ended: unless `skipRoleCheck`, nothing is
    // copied when the element there is a button, a scroll bar or the like.
    // `gestureTime` (display server time) is when the gesture began; a PRIMARY selection
    // taken since then counts as the gesture's own.
    void readSelectedText(bool allowCopy, bool skipRoleCheck, QPoint at, Completion completion,
        std::optional<quint32> gestureTime = std::nullopt);
    // The second accessibility read, then the fallbacks.
    void readSelectionFallback(bool allowCopy, QPoint at, bool skipRoleCheck, Completion completion,
        std::optional<quint32> gestureTime = std::nullopt);
    // The gate in front of the fallbacks.
    void attemptCopyFallback(bool allowCopy, QPoint at, bool skipRoleCheck, Completion completion,
        std::optional<quint32> gestureTime = std::nullopt);
    // The synthetic copy itself, without any gate.
    void copyAndReadSelection(Completion completion);
    // Limits the copy to one method ("hid", "key" or "menu"), for the developer channel;
    // nothing means all of them in turn.
    void setForcedCopyMethod(std::optional<QString> method)
    {
        forcedCopyMethod_ = std::move(method);
    }
    const std::optional<QString>& forcedCopyMethod() const { return forcedCopyMethod_; }

    // Presses the front program's menu item bound to Ctrl+`cmdChar`; `done` learns
    // whether it was pressed.
    void pressCopyMenuItem(const QString& cmdChar, std::function<void(bool pressed)> done);
    // The role of the element under a global point in the front program; a container that
    // reports itself over the text element in it gives that element's role.
    void axRoleAtPoint(QPoint at, std::function<void(const std::optional<QString>& role)> done);
    bool frontAppIsSelf();
    // The front program's id as log lines name it: "-" when there is none.
    static QString frontAppName(FrontApplication& front);
    // The front program is a lock screen, a credential prompt or a password manager.
    bool frontAppIsSecure();

private:
    struct CopyRun;
    void copyAfterSnapshot(PasteboardSnapshot snapshot, Completion completion);
    struct AxRead {
        std::optional<QString> text;
        bool secret = false;
    };

    // Jobs for the tree's thread: they see only the tree and what they are given.
    static AxRead readAXOf(AccessibleTree& tree, qint64 pid);
    static AxElement findMenuItem(AccessibleTree& tree, qint64 pid, const QString& cmdChar);
    // The text element the user acted on at `at`, when `container` (the element the tree
    // reports there) merely holds it.
    static AxElement textElementInside(
        AccessibleTree& tree, qint64 pid, const AxElement& container, QPoint at);

    void readAX(std::function<void(const AxRead& read)> done);
    void readPrimary(std::optional<quint32> gestureTime, Completion done);
    void frontRefusesCopy(std::function<void(bool refuses)> done);
    // The fallbacks after the role check: PRIMARY, then the synthetic copy.
    void copyUnlessRefused(const std::optional<QString>& role, Completion completion,
        std::optional<quint32> gestureTime);
    void tryNextCopyMethod(const std::shared_ptr<CopyRun>& run);
    void waitForCopy(const std::shared_ptr<CopyRun>& run);
    void pollCopiedText(const std::shared_ptr<CopyRun>& run);

    Services s_;
    // The menu item found for each process and key, tried first next time.
    QHash<qint64, QHash<QString, AxElement>> menuItemCache_;
    std::optional<QString> forcedCopyMethod_;
};

#include "translate/SelectionReader.h"

#include "clipboard/ClipboardMonitor.h"
#include "clipboard/Pasteboard.h"
#include "core/DebugInterpreter.h"
#include "core/DebugLog.h"
#include "core/TextCharacters.h"
#include "platform/Accessibility.h"
#include "platform/FrontApplication.h"
#include "platform/KeySymbols.h"
#include "platform/KeySynth.h"
#include "platform/PrimarySelection.h"
#include "platform/ServiceSlot.h"
#include "translate/PasteboardSnapshot.h"
#include "translate/SelectionLists.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMimeData>
#include <QPointer>
#include <QQueue>

namespace
{

// Time-outs of the accessibility calls: the other program may hang.
constexpr int kReadTimeoutMs = 250;
constexpr int kRoleTimeoutMs = 100;
constexpr int kMenuTimeoutMs = 300;
constexpr int kPrimaryTimeoutMs = 250;

// The second read, after the program had a moment to settle.
constexpr int kRetryDelayMs = 150;
constexpr int kModifierWaitMs = 800;
constexpr int kFirstPollMs = 30;
constexpr int kPollMs = 20;
constexpr int kMethodDeadlineMs = 400;
constexpr int kLastMethodDeadlineMs = 800;

// The menu bar is near the top of a window's tree; a search for it stops here.
constexpr int kMenuBarSearchLimit = 400;

const QString kPasswordRole = QStringLiteral("password text");
const QString kTerminalRole = QStringLiteral("terminal");
const QString kMenuBarRole = QStringLiteral("menu bar");

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

struct SelectionReader::CopyRun {
    PasteboardSnapshot snapshot;
    qint64 baseline = 0;
    QStringList remaining;
    QString method;
    qint64 deadline = 0;
    Completion completion;
};

SelectionReader::SelectionReader(Services services, QObject* parent)
    : QObject(parent)
    , s_(services)
{
}

SelectionReader& SelectionReader::shared()
{
    return ServiceSlot<SelectionReader>::get("SelectionReader");
}

const QStringList& SelectionReader::copyMethods()
{
    static const QStringList methods{
        QStringLiteral("hid"), QStringLiteral("key"), QStringLiteral("menu")};
    return methods;
}

std::optional<QString> SelectionReader::cleanedSelection(const std::optional<QString>& raw)
{
    if (!raw)
        return std::nullopt;
    QString text = *raw;
    text.remove(QChar(0xFFFC));
    if (text.trimmed().isEmpty())
        return std::nullopt;
    return text;
}

bool SelectionReader::frontAppIsSelf()
{
    const auto front = s_.front.current();
    return front && front->pid == s_.ownPid;
}

QString SelectionReader::frontAppName(FrontApplication& front)
{
    const auto app = front.current();
    return app && !app->id.isEmpty() ? app->id : QStringLiteral("-");
}

bool SelectionReader::frontAppIsSecure()
{
    const auto front = s_.front.current();
    return front && SelectionLists::isSecure(front->id);
}

SelectionReader::AxRead SelectionReader::readAX()
{
    AxRead read;
    if (!s_.accessibility.isTrusted())
        return read;
    const auto front = s_.front.current();
    // Our own tree cannot answer while we wait for it.
    if (!front || front->pid == s_.ownPid)
        return read;
    s_.tree.setTimeout(kReadTimeoutMs);
    const AxElement focused = s_.tree.focusedElement(front->pid);
    if (focused && s_.tree.role(focused) == kPasswordRole) {
        read.secret = true;
        return read;
    }
    if (focused) {
        read.text = s_.tree.selectedText(focused);
        if (read.text && !read.text->isEmpty())
            return read;
    }
    // The focus may sit on a container (a web page) while the selection is in the text
    // element that holds the caret.
    const AxElement holder = s_.tree.selectionHolder(front->pid);
    if (!holder || holder == focused)
        return read;
    if (s_.tree.role(holder) == kPasswordRole) {
        read.secret = true;
        return read;
    }
    read.text = s_.tree.selectedText(holder);
    return read;
}

std::optional<QString> SelectionReader::readSelectedTextAX()
{
    std::optional<QString> text = readAX().text;
    if (text && text->isEmpty())
        return std::nullopt;
    return text;
}

void SelectionReader::readSelectedText(bool allowCopy, bool skipRoleCheck, QPoint at,
    Completion completion, std::optional<quint32> gestureTime)
{
    if (frontAppIsSecure()) {
        completion(std::nullopt);
        return;
    }
    const AxRead read = readAX();
    if (read.secret) {
        completion(std::nullopt);
        return;
    }
    if (auto text = cleanedSelection(read.text)) {
        completion(text);
        return;
    }
    s_.queue.after(kRetryDelayMs, this,
        [this, allowCopy, at, skipRoleCheck, completion = std::move(completion), gestureTime] {
            readSelectionFallback(allowCopy, at, skipRoleCheck, completion, gestureTime);
        });
}

void SelectionReader::readSelectionFallback(bool allowCopy, QPoint at, bool skipRoleCheck,
    Completion completion, std::optional<quint32> gestureTime)
{
    const AxRead read = readAX();
    if (read.secret) {
        debugLog(QStringLiteral("read: password field, not read"));
        completion(std::nullopt);
        return;
    }
    if (auto text = cleanedSelection(read.text)) {
        debugLog(QStringLiteral("read: AX ok on retry"));
        completion(text);
        return;
    }
    attemptCopyFallback(allowCopy, at, skipRoleCheck, std::move(completion), gestureTime);
}

std::optional<QString> SelectionReader::readPrimary(std::optional<quint32> gestureTime)
{
    const PrimaryOwner owner = s_.primary.owner();
    if (!owner.present || owner.ours)
        return std::nullopt;
    // Server time wraps; the signed difference stays right across it.
    const bool takenSinceGesture
        = gestureTime && owner.changedAt && qint32(*owner.changedAt - *gestureTime) >= 0;
    // A selection left behind by some other program long ago is not this one.
    if (!owner.ofActiveWindow && !takenSinceGesture)
        return std::nullopt;
    return cleanedSelection(s_.primary.text(kPrimaryTimeoutMs));
}

bool SelectionReader::frontRefusesCopy()
{
    const auto front = s_.front.current();
    if (!front)
        return false;
    if (SelectionLists::isNoCopy(front->id))
        return true;
    // A terminal that is not on the list still says what it is.
    s_.tree.setTimeout(kReadTimeoutMs);
    const AxElement focused = s_.tree.focusedElement(front->pid);
    return focused && s_.tree.role(focused) == kTerminalRole;
}

void SelectionReader::attemptCopyFallback(bool allowCopy, QPoint at, bool skipRoleCheck,
    Completion completion, std::optional<quint32> gestureTime)
{
    if (!allowCopy || !s_.accessibility.isTrusted()) {
        debugLog(QStringLiteral("read: AX empty, no fallback (allow=%1)").arg(boolText(allowCopy)));
        completion(std::nullopt);
        return;
    }
    if (frontAppIsSelf()) {
        completion(std::nullopt);
        return;
    }
    std::optional<QString> role;
    if (!skipRoleCheck) {
        role = axRoleAtPoint(at);
        if (role && SelectionLists::isNonTextRole(*role)) {
            debugLog(QStringLiteral("read: skip fallback, role=") + *role);
            completion(std::nullopt);
            return;
        }
    }
    // PRIMARY costs the program nothing and reaches programs without accessibility.
    if (auto text = readPrimary(gestureTime)) {
        debugLog(QStringLiteral("read: PRIMARY ok (%1 chars)").arg(TextCharacters::count(*text)));
        completion(text);
        return;
    }
    if (frontRefusesCopy()) {
        completion(std::nullopt);
        return;
    }
    debugLog(QStringLiteral("read: AX empty, trying Ctrl+C (role=%1)")
                 .arg(role.value_or(QStringLiteral("-"))));
    copyAndReadSelection(std::move(completion));
}

void SelectionReader::copyAndReadSelection(Completion completion)
{
    auto run = std::make_shared<CopyRun>();
    run->snapshot = PasteboardSnapshot::take(s_.pasteboard);
    run->baseline = s_.pasteboard.changeCount();
    run->completion = std::move(completion);
    s_.clipboard.pause();
    run->remaining = forcedCopyMethod_ ? QStringList{*forcedCopyMethod_} : copyMethods();
    // A modifier still held from the gesture or the hot key would turn Ctrl+C into
    // something else.
    QPointer<SelectionReader> self(this);
    s_.keys.afterModifiersReleased(QDeadlineTimer(kModifierWaitMs), [self, run] {
        if (self)
            self->tryNextCopyMethod(run);
    });
}

void SelectionReader::tryNextCopyMethod(const std::shared_ptr<CopyRun>& run)
{
    if (run->remaining.isEmpty()) {
        debugLog(QStringLiteral("copy: clipboard unchanged"));
        // Nothing was written, so there is nothing to put back.
        s_.clipboard.resume();
        run->completion(std::nullopt);
        return;
    }
    run->method = run->remaining.takeFirst();
    if (run->method == u"menu") {
        if (!pressCopyMenuItem(QStringLiteral("C"))) {
            tryNextCopyMethod(run);
            return;
        }
        debugLog(QStringLiteral("copy via Edit menu"));
    } else if (run->method == u"hid") {
        debugLog(QStringLiteral("copy via HID Ctrl+C"));
        s_.keys.postCopyKeystroke();
    } else {
        debugLog(QStringLiteral("copy via Ctrl+C keystroke"));
        s_.keys.postCommandKeystroke('c', KeyModifier::control);
    }
    run->deadline
        = s_.queue.now() + (run->remaining.isEmpty() ? kLastMethodDeadlineMs : kMethodDeadlineMs);
    s_.queue.after(kFirstPollMs, this, [this, run] { pollCopiedText(run); });
}

void SelectionReader::pollCopiedText(const std::shared_ptr<CopyRun>& run)
{
    if (s_.pasteboard.changeCount() == run->baseline) {
        if (s_.queue.now() >= run->deadline)
            tryNextCopyMethod(run);
        else
            s_.queue.after(kPollMs, this, [this, run] { pollCopiedText(run); });
        return;
    }
    const QClipboard* clipboard = s_.pasteboard.clipboard();
    const QMimeData* data = clipboard->mimeData(QClipboard::Clipboard);
    std::optional<QString> copied;
    if (data && data->hasText())
        copied = data->text();
    const std::optional<QString> result = cleanedSelection(copied);
    debugLog(QStringLiteral("copy ok (%1): %2 chars")
                 .arg(run->method)
                 .arg(result ? TextCharacters::count(*result) : -1));
    run->snapshot.restore(s_.pasteboard);
    // After the restore, so that the monitor takes the restored state as already seen.
    s_.clipboard.resume();
    run->completion(result);
}

AxElement SelectionReader::findMenuItem(qint64 pid, const QString& cmdChar)
{
    s_.tree.setTimeout(kMenuTimeoutMs);
    AxElement bar;
    QQueue<AxElement> queue;
    if (const AxElement window = s_.tree.focusedWindow(pid))
        queue.enqueue(window);
    for (int visited = 0; !queue.isEmpty() && visited < kMenuBarSearchLimit; ++visited) {
        const AxElement element = queue.dequeue();
        if (s_.tree.role(element) == kMenuBarRole) {
            bar = element;
            break;
        }
        for (const AxElement& child : s_.tree.children(element))
            queue.enqueue(child);
    }
    if (!bar)
        return {};

    const QString key = cmdChar.toUpper();
    auto matches = [&](const AxElement& item) {
        const std::optional<AxShortcut> shortcut = s_.tree.shortcut(item);
        return shortcut && shortcut->key == key && shortcut->modifiers == KeyModifier::control;
    };
    // Qt hangs each menu below its menu-bar item; GTK makes the menu-bar item the menu.
    // Either way the items sit one or two levels below the bar's children, and submenus
    // are not entered.
    for (const AxElement& barItem : s_.tree.children(bar)) {
        for (const AxElement& menu : s_.tree.children(barItem)) {
            if (matches(menu))
                return menu;
            for (const AxElement& item : s_.tree.children(menu)) {
                if (matches(item))
                    return item;
            }
        }
    }
    return {};
}

bool SelectionReader::pressCopyMenuItem(const QString& cmdChar)
{
    const auto front = s_.front.current();
    if (!front || front->pid == s_.ownPid)
        return false;
    const QString bundle = frontAppName(s_.front);
    const AxElement cached = menuItemCache_.value(front->pid).value(cmdChar);
    if (cached) {
        const int code = s_.tree.press(cached);
        debugLog(QStringLiteral("menu press (cached) in %1 -> %2").arg(bundle).arg(code));
        if (code == AxResult::success)
            return true;
        // A stale item (the program was restarted) stays until the walk replaces it.
    }
    const AxElement item = findMenuItem(front->pid, cmdChar);
    if (!item)
        return false;
    menuItemCache_[front->pid].insert(cmdChar, item);
    const std::optional<QString> title = s_.tree.name(item);
    const bool enabled = s_.tree.hasState(item, AccessibleTree::State::enabled);
    const int code = s_.tree.press(item);
    debugLog(QStringLiteral("menu press '%1' enabled=%2 in %3 -> %4")
                 .arg(title.value_or(QStringLiteral("?")), boolText(enabled), bundle)
                 .arg(code));
    return code == AxResult::success;
}

std::optional<QString> SelectionReader::axRoleAtPoint(QPoint at)
{
    const auto front = s_.front.current();
    if (!front || front->pid == s_.ownPid)
        return std::nullopt;
    s_.tree.setTimeout(kRoleTimeoutMs);
    const AxElement element = s_.tree.elementAt(front->pid, at);
    if (!element)
        return std::nullopt;
    const QString role = s_.tree.role(element);
    if (role.isEmpty())
        return std::nullopt;
    return role;
}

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

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMimeData>
#include <QPointer>
#include <QQueue>

namespace
{

// Time-outs of the accessibility calls: the other program may hang. Each read also has a
// budget for all of its calls together, after which they fail at once: a hung program
// with a large tree would otherwise hold the read for minutes.
constexpr int kReadTimeoutMs = 250;
constexpr int kReadBudgetMs = 600;
constexpr int kRoleTimeoutMs = 100;
constexpr int kRoleBudgetMs = 250;
constexpr int kMenuTimeoutMs = 300;
constexpr int kMenuBudgetMs = 1000;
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
// How far above a text element the container under the pointer may be.
constexpr int kContainerDepthLimit = 12;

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

SelectionReader::AxRead SelectionReader::readAXOf(AccessibleTree& tree, qint64 pid)
{
    AxRead read;
    tree.setTimeout(kReadTimeoutMs);
    const AxElement focused = tree.focusedElement(pid);
    if (focused && tree.role(focused) == kPasswordRole) {
        read.secret = true;
        return read;
    }
    if (focused) {
        read.text = tree.selectedText(focused);
        if (read.text && !read.text->isEmpty())
            return read;
    }
    // The focus may sit on a container (a web page) while the selection is in the text
    // element that holds the caret.
    const AxElement holder = tree.selectionHolder(pid);
    if (!holder || holder == focused)
        return read;
    if (tree.role(holder) == kPasswordRole) {
        read.secret = true;
        return read;
    }
    read.text = tree.selectedText(holder);
    return read;
}

void SelectionReader::readAX(std::function<void(const AxRead& read)> done)
{
    if (!s_.accessibility.isTrusted()) {
        done({});
        return;
    }
    const auto front = s_.front.current();
    // Our own tree cannot answer while we wait for it.
    if (!front || front->pid == s_.ownPid) {
        done({});
        return;
    }
    const qint64 pid = front->pid;
    s_.tree.read<AxRead>(
        kReadBudgetMs, this, [pid](AccessibleTree& tree) { return readAXOf(tree, pid); },
        [done = std::move(done)](AxRead read) { done(read); });
}

void SelectionReader::readSelectedTextAX(std::function<void(const std::optional<QString>&)> done)
{
    readAX([done = std::move(done)](const AxRead& read) {
        std::optional<QString> text = read.text;
        if (text && text->isEmpty())
            text.reset();
        done(text);
    });
}

void SelectionReader::readSelectedText(bool allowCopy, bool skipRoleCheck, QPoint at,
    Completion completion, std::optional<quint32> gestureTime)
{
    if (frontAppIsSecure()) {
        completion(std::nullopt);
        return;
    }
    readAX([this, allowCopy, skipRoleCheck, at, completion = std::move(completion), gestureTime](
               const AxRead& read) {
        if (read.secret) {
            completion(std::nullopt);
            return;
        }
        if (auto text = cleanedSelection(read.text)) {
            completion(text);
            return;
        }
        s_.queue.after(
            kRetryDelayMs, this, [this, allowCopy, at, skipRoleCheck, completion, gestureTime] {
                readSelectionFallback(allowCopy, at, skipRoleCheck, completion, gestureTime);
            });
    });
}

void SelectionReader::readSelectionFallback(bool allowCopy, QPoint at, bool skipRoleCheck,
    Completion completion, std::optional<quint32> gestureTime)
{
    readAX([this, allowCopy, at, skipRoleCheck, completion = std::move(completion), gestureTime](
               const AxRead& read) {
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
        attemptCopyFallback(allowCopy, at, skipRoleCheck, completion, gestureTime);
    });
}

void SelectionReader::readPrimary(std::optional<quint32> gestureTime, Completion done)
{
    const PrimaryOwner owner = s_.primary.owner();
    if (!owner.present || owner.ours) {
        done(std::nullopt);
        return;
    }
    // Server time wraps; the signed difference stays right across it.
    const bool takenSinceGesture
        = gestureTime && owner.changedAt && qint32(*owner.changedAt - *gestureTime) >= 0;
    // A selection left behind by some other program long ago is not this one.
    if (!owner.ofActiveWindow && !takenSinceGesture) {
        done(std::nullopt);
        return;
    }
    s_.primary.readText(
        kPrimaryTimeoutMs, this, [done = std::move(done)](const std::optional<QString>& text) {
            done(cleanedSelection(text));
        });
}

void SelectionReader::frontRefusesCopy(std::function<void(bool refuses)> done)
{
    const auto front = s_.front.current();
    if (!front) {
        done(false);
        return;
    }
    if (SelectionLists::isNoCopy(front->id)) {
        done(true);
        return;
    }
    // A terminal that is not on the list still says what it is.
    const qint64 pid = front->pid;
    s_.tree.read<bool>(
        kReadBudgetMs, this,
        [pid](AccessibleTree& tree) {
            tree.setTimeout(kReadTimeoutMs);
            const AxElement focused = tree.focusedElement(pid);
            return focused && tree.role(focused) == kTerminalRole;
        },
        std::move(done));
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
    if (skipRoleCheck) {
        copyUnlessRefused(std::nullopt, std::move(completion), gestureTime);
        return;
    }
    axRoleAtPoint(at,
        [this, completion = std::move(completion), gestureTime](
            const std::optional<QString>& role) {
            if (role && SelectionLists::isNonTextRole(*role)) {
                debugLog(QStringLiteral("read: skip fallback, role=") + *role);
                completion(std::nullopt);
                return;
            }
            copyUnlessRefused(role, completion, gestureTime);
        });
}

void SelectionReader::copyUnlessRefused(
    const std::optional<QString>& role, Completion completion, std::optional<quint32> gestureTime)
{
    // PRIMARY costs the program nothing and reaches programs without accessibility.
    readPrimary(gestureTime,
        [this, role, completion = std::move(completion)](const std::optional<QString>& text) {
            if (text) {
                debugLog(QStringLiteral("read: PRIMARY ok (%1 chars)")
                             .arg(TextCharacters::count(*text)));
                completion(text);
                return;
            }
            frontRefusesCopy([this, role, completion](bool refuses) {
                if (refuses) {
                    completion(std::nullopt);
                    return;
                }
                debugLog(QStringLiteral("read: AX empty, trying Ctrl+C (role=%1)")
                             .arg(role.value_or(QStringLiteral("-"))));
                copyAndReadSelection(completion);
            });
        });
}

void SelectionReader::copyAndReadSelection(Completion completion)
{
    // What the clipboard holds is read away from the main thread, which a hung owner
    // would otherwise hold for seconds a format; the copy waits for it, as it replaces
    // what is read.
    PasteboardSnapshot::take(s_.pasteboard, this,
        [this, completion = std::move(completion)](PasteboardSnapshot snapshot) mutable {
            copyAfterSnapshot(std::move(snapshot), std::move(completion));
        });
}

void SelectionReader::copyAfterSnapshot(PasteboardSnapshot snapshot, Completion completion)
{
    if (snapshot.cutShort())
        debugLog(QStringLiteral("copy: clipboard owner did not answer; kept what it gave"));
    auto run = std::make_shared<CopyRun>();
    run->snapshot = std::move(snapshot);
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
        pressCopyMenuItem(QStringLiteral("C"), [this, run](bool pressed) {
            if (!pressed) {
                tryNextCopyMethod(run);
                return;
            }
            debugLog(QStringLiteral("copy via Edit menu"));
            waitForCopy(run);
        });
        return;
    }
    if (run->method == u"hid") {
        debugLog(QStringLiteral("copy via HID Ctrl+C"));
        s_.keys.postCopyKeystroke();
    } else {
        debugLog(QStringLiteral("copy via Ctrl+C keystroke"));
        s_.keys.postCommandKeystroke('c', KeyModifier::control);
    }
    waitForCopy(run);
}

void SelectionReader::waitForCopy(const std::shared_ptr<CopyRun>& run)
{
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
    // Read away from the main thread: the owner may be slow, and Qt's clipboard may not
    // have seen the new owner yet.
    s_.pasteboard.read(&Pasteboard::nextTextFormat, this, [this, run](const QMimeData* data) {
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
    });
}

AxElement SelectionReader::findMenuItem(AccessibleTree& tree, qint64 pid, const QString& cmdChar)
{
    tree.setTimeout(kMenuTimeoutMs);
    AxElement bar;
    QQueue<AxElement> queue;
    if (const AxElement window = tree.focusedWindow(pid))
        queue.enqueue(window);
    for (int visited = 0; !queue.isEmpty() && visited < kMenuBarSearchLimit; ++visited) {
        const AxElement element = queue.dequeue();
        if (tree.role(element) == kMenuBarRole) {
            bar = element;
            break;
        }
        for (const AxElement& child : tree.children(element))
            queue.enqueue(child);
    }
    if (!bar)
        return {};

    const QString key = cmdChar.toUpper();
    auto matches = [&](const AxElement& item) {
        const std::optional<AxShortcut> shortcut = tree.shortcut(item);
        return shortcut && shortcut->key == key && shortcut->modifiers == KeyModifier::control;
    };
    // Qt hangs each menu below its menu-bar item; GTK makes the menu-bar item the menu.
    // Either way the items sit one or two levels below the bar's children, and submenus
    // are not entered.
    for (const AxElement& barItem : tree.children(bar)) {
        for (const AxElement& menu : tree.children(barItem)) {
            if (matches(menu))
                return menu;
            for (const AxElement& item : tree.children(menu)) {
                if (matches(item))
                    return item;
            }
        }
    }
    return {};
}

AxElement SelectionReader::textElementInside(
    AccessibleTree& tree, qint64 pid, const AxElement& container, QPoint at)
{
    // Some containers answer for the whole of their area: GTK's notebook reports itself as
    // the tab list under every point of the page it shows, so the element under the
    // pointer is not the text view the user is dragging in. That text view is the one
    // that holds the selection (or the keyboard focus) now, lies inside the container and
    // covers the point; a scroll bar or a button holds no text element.
    for (const AxElement& candidate : {tree.selectionHolder(pid), tree.focusedElement(pid)}) {
        if (!candidate || candidate == container)
            continue;
        const QString role = tree.role(candidate);
        if (role.isEmpty() || SelectionLists::isNonTextRole(role))
            continue;
        const std::optional<QRect> box = tree.frame(candidate);
        if (!box || !box->contains(at))
            continue;
        AxElement up = tree.parent(candidate);
        for (int depth = 0; up && depth < kContainerDepthLimit; ++depth) {
            if (up == container)
                return candidate;
            up = tree.parent(up);
        }
    }
    return {};
}

void SelectionReader::pressCopyMenuItem(const QString& cmdChar, std::function<void(bool)> done)
{
    const auto front = s_.front.current();
    if (!front || front->pid == s_.ownPid) {
        done(false);
        return;
    }
    struct Press {
        // Log lines, written on the main thread.
        QStringList log;
        // The item found by a walk, to be remembered.
        AxElement found;
        bool pressed = false;
    };
    const qint64 pid = front->pid;
    const QString bundle = frontAppName(s_.front);
    const AxElement cached = menuItemCache_.value(pid).value(cmdChar);
    s_.tree.read<Press>(
        kMenuBudgetMs, this,
        [pid, bundle, cached, cmdChar](AccessibleTree& tree) {
            Press press;
            if (cached) {
                const int code = tree.press(cached);
                press.log.append(
                    QStringLiteral("menu press (cached) in %1 -> %2").arg(bundle).arg(code));
                if (code == AxResult::success) {
                    press.pressed = true;
                    return press;
                }
                // A stale item (the program was restarted) stays until the walk replaces it.
            }
            const AxElement item = findMenuItem(tree, pid, cmdChar);
            if (!item)
                return press;
            press.found = item;
            const std::optional<QString> title = tree.name(item);
            const bool enabled = tree.hasState(item, AccessibleTree::State::enabled);
            const int code = tree.press(item);
            press.log.append(
                QStringLiteral("menu press '%1' enabled=%2 in %3 -> %4")
                    .arg(title.value_or(QStringLiteral("?")), boolText(enabled), bundle)
                    .arg(code));
            press.pressed = code == AxResult::success;
            return press;
        },
        [this, pid, cmdChar, done = std::move(done)](Press press) {
            for (const QString& line : std::as_const(press.log))
                debugLog(line);
            if (press.found)
                menuItemCache_[pid].insert(cmdChar, press.found);
            done(press.pressed);
        });
}

void SelectionReader::axRoleAtPoint(
    QPoint at, std::function<void(const std::optional<QString>& role)> done)
{
    const auto front = s_.front.current();
    if (!front || front->pid == s_.ownPid) {
        done(std::nullopt);
        return;
    }
    const qint64 pid = front->pid;
    s_.tree.read<std::optional<QString>>(
        kRoleBudgetMs, this,
        [pid, at](AccessibleTree& tree) -> std::optional<QString> {
            tree.setTimeout(kRoleTimeoutMs);
            const AxElement element = tree.elementAt(pid, at);
            if (!element)
                return std::nullopt;
            const QString role = tree.role(element);
            if (role.isEmpty())
                return std::nullopt;
            if (SelectionLists::isNonTextRole(role)) {
                if (const AxElement text = textElementInside(tree, pid, element, at))
                    return tree.role(text);
            }
            return role;
        },
        [done = std::move(done)](std::optional<QString> role) { done(role); });
}

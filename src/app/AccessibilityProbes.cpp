#include "app/AccessibilityProbes.h"

#include "core/DebugInterpreter.h"
#include "core/DebugLog.h"
#include "core/MainQueue.h"
#include "core/TextCharacters.h"
#include "platform/FrontApplication.h"
#include "platform/PointerSynth.h"
#include "translate/SelectionLists.h"
#include "translate/SelectionReader.h"

#include <QQueue>

namespace
{

constexpr int kComposeWalkLimit = 4000;
constexpr int kWalkLimit = 8000;
constexpr int kProbeTimeoutMs = 800;
// The probes walk large trees; a hung program still ends them.
constexpr int kProbeBudgetMs = 5000;

const QString kText = QStringLiteral("text");
const QString kEntry = QStringLiteral("entry");
const QString kWebArea = QStringLiteral("document web");

// The programs each probe accepts. The selection fixture of the tests stands beside the
// text editors.
const QList<SelectionLists::Entry>& webChatPrograms()
{
    static const QList<SelectionLists::Entry> entries{
        {{"slack"}},
        {{"claude"}},
        {{"google-chrome", "chromium", "chromium-browser"}},
    };
    return entries;
}

const QList<SelectionLists::Entry>& textEditors()
{
    static const QList<SelectionLists::Entry> entries{
        {{"gedit", "org.gnome.gedit", "gnome-text-editor", "org.gnome.texteditor", "kate", "kwrite",
            "mousepad", "pluma", "xed", "featherpad", "velmoratix-fixture"}},
    };
    return entries;
}

const QList<SelectionLists::Entry>& dragSelectPrograms()
{
    static const QList<SelectionLists::Entry> entries = [] {
        QList<SelectionLists::Entry> all = webChatPrograms();
        all.append(SelectionLists::Entry{{"codex"}});
        all.append(SelectionLists::Entry{{"firefox", "firefox-esr", "epiphany"}});
        all.append(SelectionLists::Entry{{"evince", "org.gnome.evince", "okular", "atril"}});
        all.append(SelectionLists::Entry{{"code", "code-oss", "vscodium"}});
        all.append(textEditors());
        return all;
    }();
    return entries;
}

// The ChatGPT desktop wrappers, and the test fixture.
bool acceptsCompose(const QString& appId)
{
    return appId.startsWith(QLatin1String("chatgpt"), Qt::CaseInsensitive)
        || appId.compare(QLatin1String("velmoratix-fixture"), Qt::CaseInsensitive) == 0;
}

bool isVSCode(const QString& appId)
{
    return SelectionLists::matches({{{"code", "code-oss", "vscodium"}}}, appId);
}

bool isStaticText(const QString& role)
{
    return role == QLatin1String("static") || role == QLatin1String("label");
}

bool hasSpace(const QString& text)
{
    return text.contains(QLatin1Char(' '));
}

// A label's text: through its text interface where it has one, else its name, which is
// what toolkits without one put there.
QString staticValue(AccessibleTree& tree, const AxElement& element)
{
    if (std::optional<QString> text = tree.text(element))
        return *text;
    return tree.name(element).value_or(QString());
}

void logAll(const QStringList& lines)
{
    for (const QString& line : lines)
        debugLog(line);
}

} // namespace

AccessibilityProbes::AccessibilityProbes(Services services, QObject* parent)
    : QObject(parent)
    , s_(std::move(services))
{
}

void AccessibilityProbes::addCommands(DebugInterpreter& commands)
{
    commands.add(QStringLiteral("axcompose"), [this](const QString& text) { axcompose(text); });
    commands.add(QStringLiteral("axrestore"), [this](const QString&) { axrestore(); });
    commands.add(QStringLiteral("wintitle"), [this](const QString&) { wintitle(); });
    commands.add(QStringLiteral("axselectstatic"), [this](const QString&) { axselectstatic(); });
    commands.add(QStringLiteral("dragselect"), [this](const QString& id) { dragselect(id); });
    commands.add(QStringLiteral("selftest"), [this](const QString& n) { selftest(n); });
}

QString AccessibilityProbes::frontId()
{
    return SelectionReader::frontAppName(s_.front);
}

int AccessibilityProbes::walk(AccessibleTree& tree, qint64 pid, int limit,
    const std::function<bool(const AxElement&, const AxElement&)>& visit)
{
    QQueue<std::pair<AxElement, AxElement>> queue;
    if (const AxElement window = tree.focusedWindow(pid))
        queue.enqueue({window, AxElement()});
    int visited = 0;
    while (!queue.isEmpty() && visited < limit) {
        const auto [element, webArea] = queue.dequeue();
        ++visited;
        if (visit(element, webArea))
            break;
        const AxElement area = tree.role(element) == kWebArea ? element : webArea;
        for (const AxElement& child : tree.children(element))
            queue.enqueue({child, area});
    }
    return visited;
}

void AccessibilityProbes::axcompose(const QString& text)
{
    const auto front = s_.front.current();
    if (!front)
        return;
    struct Compose {
        QStringList log;
        std::optional<std::pair<AxElement, QString>> target;
    };
    const qint64 pid = front->pid;
    const bool accepted = acceptsCompose(front->id);
    const QString id = frontId();
    s_.tree.read<Compose>(
        kProbeBudgetMs, this,
        [pid, accepted, id, text](AccessibleTree& tree) {
            Compose result;
            tree.setTimeout(kProbeTimeoutMs);
            AxElement area;
            const int visited = walk(
                tree, pid, kComposeWalkLimit, [&](const AxElement& e, const AxElement&) {
                    if (tree.role(e) == kText && tree.hasState(e, AccessibleTree::State::multiLine))
                        area = e;
                    return bool(area);
                });
            if (!area) {
                result.log.append(
                    QStringLiteral("axcompose: no text area (visited %1)").arg(visited));
                return result;
            }
            tree.focus(area);
            const QString role = tree.role(area);
            const QString roleText = role.isEmpty() ? QStringLiteral("-") : role;
            if (!accepted || (role != kText && role != kEntry)) {
                result.log.append(
                    QStringLiteral("axcompose refused: front=%1 role=%2").arg(id, roleText));
                return result;
            }
            const QString old = tree.text(area).value_or(QString());
            result.target = {area, old};
            const int set = tree.setText(area, text);
            const int select = tree.select(area, 0, int(text.toUcs4().size()));
            result.log.append(QStringLiteral("axcompose role=%1 old='%2' set=%3/%4")
                                  .arg(roleText, TextCharacters::first(old, 20))
                                  .arg(set)
                                  .arg(select));
            return result;
        },
        [this](Compose result) {
            if (result.target)
                axComposeTarget_ = result.target;
            logAll(result.log);
        });
}

void AccessibilityProbes::axrestore()
{
    if (!axComposeTarget_)
        return;
    const auto target = *std::exchange(axComposeTarget_, std::nullopt);
    s_.tree.read<int>(
        kProbeBudgetMs, this,
        [target](AccessibleTree& tree) { return tree.setText(target.first, target.second); },
        [](int code) { debugLog(QStringLiteral("axrestore -> %1").arg(code)); });
}

void AccessibilityProbes::wintitle()
{
    const auto front = s_.front.current();
    if (!front)
        return;
    const qint64 pid = front->pid;
    const QString id = frontId();
    s_.tree.read<std::optional<QString>>(
        kProbeBudgetMs, this,
        [pid](AccessibleTree& tree) -> std::optional<QString> {
            tree.setTimeout(kProbeTimeoutMs);
            const AxElement window = tree.focusedWindow(pid);
            return window ? tree.name(window) : std::nullopt;
        },
        [id](std::optional<QString> title) {
            debugLog(
                QStringLiteral("wintitle %1: %2").arg(id, title.value_or(QStringLiteral("-"))));
        });
}

void AccessibilityProbes::axselectstatic()
{
    const auto front = s_.front.current();
    if (!front || !SelectionLists::matches(webChatPrograms(), front->id)) {
        debugLog(QStringLiteral("axselectstatic refused: front=%1").arg(frontId()));
        return;
    }
    const qint64 pid = front->pid;
    const QString id = frontId();
    s_.tree.read<QStringList>(
        kProbeBudgetMs, this,
        [pid, id](AccessibleTree& tree) {
            QStringList log;
            tree.setTimeout(kProbeTimeoutMs);
            bool found = false;
            const int visited
                = walk(tree, pid, kWalkLimit, [&](const AxElement& e, const AxElement& webArea) {
                      if (!webArea || !isStaticText(tree.role(e)))
                          return false;
                      const QString value = staticValue(tree, e);
                      if (TextCharacters::count(value) < 20 || !hasSpace(value))
                          return false;
                      // There are no text markers to ask the page for: the element's own
                      // text is selected, whole, and only that result is reported.
                      const int select = tree.select(e, 0, int(value.toUcs4().size()));
                      log.append(QStringLiteral("axselectstatic in %1: '%2' select=%3")
                                     .arg(id, TextCharacters::first(value, 40))
                                     .arg(select));
                      found = true;
                      return true;
                  });
            if (!found)
                log.append(QStringLiteral("axselectstatic: none (visited %1)").arg(visited));
            return log;
        },
        [](QStringList log) { logAll(log); });
}

void AccessibilityProbes::dragselect(const QString& appId)
{
    const auto front = s_.front.current();
    const QString id = frontId();
    if (!front || !SelectionLists::matches(dragSelectPrograms(), id) || id != appId) {
        debugLog(QStringLiteral("dragselect refused: front=%1").arg(id));
        return;
    }
    struct Target {
        bool hasWindow = false;
        std::optional<QRect> box;
        QString text;
        int visited = 0;
    };
    const qint64 pid = front->pid;
    const bool vsCode = isVSCode(id);
    s_.tree.read<Target>(
        kProbeBudgetMs, this,
        [pid, vsCode](AccessibleTree& tree) {
            Target target;
            tree.setTimeout(kProbeTimeoutMs);
            const AxElement window = tree.focusedWindow(pid);
            const std::optional<QRect> windowFrame = window ? tree.frame(window) : std::nullopt;
            if (!windowFrame)
                return target;
            target.hasWindow = true;
            const QRect inside = windowFrame->adjusted(40, 80, -40, -80);
            target.visited = walk(tree, pid, kWalkLimit, [&](const AxElement& e, const AxElement&) {
                if (!isStaticText(tree.role(e)))
                    return false;
                const QString value = staticValue(tree, e);
                if (TextCharacters::count(value) <= 24 || !hasSpace(value))
                    return false;
                const std::optional<QRect> box = tree.frame(e);
                if (!box || box->width() <= 120 || box->height() <= 8 || box->height() >= 40
                    || !inside.contains(*box))
                    return false;
                target.box = box;
                target.text = value;
                return true;
            });
            if (!target.box && vsCode) {
                target.box = QRect(windowFrame->x() + qRound(0.35 * windowFrame->width()),
                    windowFrame->y() + 82, 260, 14);
                target.text = QStringLiteral("(editor area)");
            }
            return target;
        },
        [this, id](Target target) {
            if (!target.hasWindow)
                return;
            if (!target.box) {
                debugLog(QStringLiteral("dragselect: no text (visited %1)").arg(target.visited));
                return;
            }
            drag(id, *target.box, target.text);
        });
}

void AccessibilityProbes::drag(const QString& id, QRect target, const QString& text)
{
    const QPoint home = s_.mouseLocation();
    const int y = target.y() + target.height() / 2;
    const int startX = target.x() + 1;
    const int endX = std::min(target.x() + target.width() - 2, target.x() + 220);
    debugLog(QStringLiteral("dragselect in %1 over '%2'").arg(id, TextCharacters::first(text, 40)));

    PointerSynth& pointer = s_.pointer;
    pointer.pressLeft(QPoint(startX, y));
    for (int i = 1; i <= 10; ++i) {
        const QPoint step(startX + (endX - startX) * i / 10, y);
        s_.queue.after(i * 20, this, [&pointer, step] { pointer.moveTo(step); });
    }
    s_.queue.after(300, this, [&pointer, endX, y] { pointer.releaseLeft(QPoint(endX, y)); });
    s_.queue.after(900, this, [&pointer, home] { pointer.warp(home); });
}

void AccessibilityProbes::selftest(const QString& length)
{
    const auto front = s_.front.current();
    if (!front || !SelectionLists::matches(textEditors(), front->id)) {
        debugLog(QStringLiteral("selftest refused: TextEdit not frontmost"));
        return;
    }
    bool ok = false;
    int n = length.toInt(&ok);
    if (!ok)
        n = 20;
    const qint64 pid = front->pid;
    const QString id = frontId();
    s_.tree.read<std::optional<int>>(
        kProbeBudgetMs, this,
        [pid, n](AccessibleTree& tree) -> std::optional<int> {
            tree.setTimeout(kProbeTimeoutMs);
            if (const AxElement focused = tree.focusedElement(pid))
                return tree.select(focused, 0, n);
            return std::nullopt;
        },
        [this, id](std::optional<int> code) {
            if (code)
                debugLog(
                    QStringLiteral("selftest set selection -> %1 front=%2").arg(*code).arg(id));
            s_.queue.after(300, this, [this] {
                if (s_.shiftTap)
                    s_.shiftTap();
            });
        });
}

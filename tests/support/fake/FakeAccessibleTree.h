#pragma once

#include "platform/AccessibleTree.h"

#include <QHash>
#include <functional>

// Test double: a tree of nodes the test builds. Elements are nodes; the test says which
// process owns which window, which node has the focus and what pressing does.
class FakeAccessibleTree final : public AccessibleTree
{
public:
    struct Node {
        QString role;
        std::optional<QString> name;
        std::optional<QString> text;
        std::optional<QString> selection;
        std::optional<QRect> frame;
        std::optional<AxShortcut> shortcut;
        bool enabled = true;
        bool multiLine = false;
        // What pressing it does; its result is the press's result.
        std::function<int()> onPress;
        QList<AxElement> children;
    };

    QHash<qint64, AxElement> windows; // by process
    QHash<qint64, AxElement> focused;
    QHash<qint64, AxElement> holders;
    QList<int> timeouts;
    int presses = 0;
    int calls = 0;

    static AxElement make(const QString& role, std::optional<QRect> frame = std::nullopt,
        QList<AxElement> children = {})
    {
        auto node = std::make_shared<Node>();
        node->role = role;
        node->frame = frame;
        node->children = std::move(children);
        return AxElement(node);
    }
    // A menu item with a keyboard shortcut and what pressing it does.
    static AxElement menuItem(
        const QString& name, const AxShortcut& shortcut, std::function<int()> onPress)
    {
        AxElement item = make(QStringLiteral("menu item"));
        node(item).name = name;
        node(item).shortcut = shortcut;
        node(item).onPress = std::move(onPress);
        return item;
    }
    static Node& node(const AxElement& e) { return *static_cast<Node*>(e.handle()); }

    void setTimeout(int ms) override { timeouts.append(ms); }
    AxElement application(qint64 pid) override { return focusedWindow(pid); }
    AxElement focusedWindow(qint64 pid) override
    {
        ++calls;
        return windows.value(pid);
    }
    AxElement focusedElement(qint64 pid) override
    {
        ++calls;
        return focused.value(pid);
    }
    AxElement selectionHolder(qint64 pid) override { return holders.value(pid); }
    AxElement elementAt(qint64 pid, QPoint at) override
    {
        ++calls;
        AxElement found;
        std::function<void(const AxElement&)> visit = [&](const AxElement& e) {
            if (node(e).frame && node(e).frame->contains(at)) {
                found = e;
                for (const AxElement& child : node(e).children)
                    visit(child);
            }
        };
        if (AxElement window = windows.value(pid))
            visit(window);
        return found;
    }
    QList<AxElement> children(const AxElement& e) override
    {
        return e ? node(e).children : QList<AxElement>();
    }
    AxElement parent(const AxElement& e) override
    {
        std::function<AxElement(const AxElement&)> search = [&](const AxElement& from) {
            for (const AxElement& child : node(from).children) {
                if (child == e)
                    return from;
                if (const AxElement found = search(child))
                    return found;
            }
            return AxElement();
        };
        for (const AxElement& window : std::as_const(windows)) {
            if (const AxElement found = e ? search(window) : AxElement())
                return found;
        }
        return {};
    }
    QString role(const AxElement& e) override { return e ? node(e).role : QString(); }
    std::optional<QString> name(const AxElement& e) override
    {
        return e ? node(e).name : std::nullopt;
    }
    bool hasState(const AxElement& e, State state) override
    {
        if (!e)
            return false;
        switch (state) {
        case State::enabled:
            return node(e).enabled;
        case State::multiLine:
            return node(e).multiLine;
        default:
            return true;
        }
    }
    std::optional<QRect> frame(const AxElement& e) override
    {
        return e ? node(e).frame : std::nullopt;
    }
    std::optional<QString> text(const AxElement& e) override
    {
        return e ? node(e).text : std::nullopt;
    }
    std::optional<QString> selectedText(const AxElement& e) override
    {
        ++calls;
        return e ? node(e).selection : std::nullopt;
    }
    std::optional<AxShortcut> shortcut(const AxElement& e) override
    {
        return e ? node(e).shortcut : std::nullopt;
    }
    int press(const AxElement& e) override
    {
        ++presses;
        return e && node(e).onPress ? node(e).onPress() : AxResult::failure;
    }
    int focus(const AxElement&) override { return AxResult::success; }
    int setText(const AxElement& e, const QString& value) override
    {
        if (!e)
            return AxResult::failure;
        node(e).text = value;
        return AxResult::success;
    }
    int select(const AxElement& e, int start, int length) override
    {
        if (!e || !node(e).text)
            return AxResult::failure;
        node(e).selection = node(e).text->mid(start, length);
        return AxResult::success;
    }
};

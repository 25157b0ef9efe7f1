#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <memory>
#include <optional>

// One element of another program's accessibility tree. Opaque above the platform layer;
// two handles of the same element compare equal. A null handle stands for "none".
class AxElement
{
public:
    AxElement() = default;
    explicit AxElement(std::shared_ptr<void> handle)
        : handle_(std::move(handle))
    {
    }

    explicit operator bool() const { return bool(handle_); }
    void* handle() const { return handle_.get(); }
    bool operator==(const AxElement& other) const { return handle_.get() == other.handle_.get(); }

private:
    std::shared_ptr<void> handle_;
};

// The keyboard shortcut of a menu item, as its program announces it.
struct AxShortcut {
    // KeyModifier bits; Ctrl is control here, not command.
    quint32 modifiers = 0;
    // The key in upper case ("C", "F5").
    QString key;

    bool operator==(const AxShortcut&) const = default;

    // Reads the forms toolkits announce: "<Control>c" (GTK; of its "mnemonic;path;
    // accelerator" triple the accelerator is taken) and "Ctrl+C" (Qt). Nothing for an
    // empty or unreadable binding.
    static std::optional<AxShortcut> parse(const QString& binding);
};

// Results of the writing calls, as the developer probes log them.
namespace AxResult
{
constexpr int success = 0;
constexpr int failure = -25200;
} // namespace AxResult

// The accessibility trees of the other programs of the desktop (AT-SPI on Linux):
// what they show, where it is, what is selected, and a few ways to act on them. Every
// call blocks until the other program answers or the time-out passes; a call that fails
// or times out gives no value. This process's own tree is never asked, since it could
// not answer while we wait. Main thread only.
class AccessibleTree
{
public:
    enum class State { focused, active, showing, enabled, multiLine };

    virtual ~AccessibleTree() = default;
    static AccessibleTree& shared();
    // The implementation for this system. The services object makes the one instance
    // and owns it; shared() finds it.
    static std::unique_ptr<AccessibleTree> create();

    // The time-out of every call that follows, in milliseconds.
    virtual void setTimeout(int ms) = 0;

    // The application object of process `pid`.
    virtual AxElement application(qint64 pid) = 0;
    // Its active top-level window, else its first showing one.
    virtual AxElement focusedWindow(qint64 pid) = 0;
    // The element of that process that has the keyboard focus.
    virtual AxElement focusedElement(qint64 pid) = 0;
    // The text element of that process whose selection or caret moved last, while it
    // still exists.
    virtual AxElement selectionHolder(qint64 pid) = 0;
    // The deepest element of that process's windows under a global point.
    virtual AxElement elementAt(qint64 pid, QPoint at) = 0;

    virtual QList<AxElement> children(const AxElement& element) = 0;
    // The role's name as AT-SPI spells it ("push button", "text"); empty when unreadable.
    virtual QString role(const AxElement& element) = 0;
    virtual std::optional<QString> name(const AxElement& element) = 0;
    virtual bool hasState(const AxElement& element, State state) = 0;
    // In global logical pixels.
    virtual std::optional<QRect> frame(const AxElement& element) = 0;
    // All of its text, or nothing when it has no text.
    virtual std::optional<QString> text(const AxElement& element) = 0;
    // Its selected text (several ranges joined by line breaks), or nothing when it has no
    // text or nothing is selected.
    virtual std::optional<QString> selectedText(const AxElement& element) = 0;
    // The keyboard shortcut of its first action.
    virtual std::optional<AxShortcut> shortcut(const AxElement& element) = 0;

    // Each returns AxResult::success or AxResult::failure.
    virtual int press(const AxElement& element) = 0;
    virtual int focus(const AxElement& element) = 0;
    virtual int setText(const AxElement& element, const QString& text) = 0;
    // Selects `length` characters (Unicode code points) from `start`; a length of 0
    // leaves nothing selected with the caret at `start`.
    virtual int select(const AxElement& element, int start, int length) = 0;
};

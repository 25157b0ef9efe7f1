#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <functional>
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
// not answer while we wait.
//
// The calls are made only inside a job handed to read(), which runs them where they may
// block (the tree's own thread) and hands the job's result to the main thread.
class AccessibleTree
{
public:
    enum class State { focused, active, showing, enabled, multiLine };

    // What a job hands back: the call that delivers its result on the main thread.
    using Delivery = std::function<void()>;
    using ErasedJob = std::function<Delivery(AccessibleTree& tree)>;

    virtual ~AccessibleTree() = default;
    static AccessibleTree& shared();
    // The implementation for this system. The services object makes the one instance
    // and owns it; shared() finds it.
    static std::unique_ptr<AccessibleTree> create();

    // Runs `job` where the tree's calls may block, with all of its calls together cut off
    // once `budgetMs` have passed since this call: from then on each call fails at once,
    // so a program that hangs cannot hold the job much longer, however large its tree.
    // `done` gets the result on the main thread, unless `context` is gone by then. The
    // job sees only the tree it is given and copies of what it captured.
    template <typename Result>
    void read(int budgetMs, QObject* context, std::function<Result(AccessibleTree& tree)> job,
        std::function<void(Result)> done)
    {
        submit(budgetMs, context,
            [job = std::move(job), done = std::move(done)](AccessibleTree& tree) -> Delivery {
                auto result = std::make_shared<Result>(job(tree));
                return [done, result] { done(std::move(*result)); };
            });
    }

    // Main thread. Here the job and its delivery run at once, on the calling thread,
    // which suits trees whose calls never block; a tree that talks to other programs
    // runs the job on a thread of its own.
    virtual void submit(int budgetMs, QObject* context, ErasedJob job)
    {
        Q_UNUSED(budgetMs);
        const QPointer<QObject> guard(context);
        const Delivery deliver = job(*this);
        if (!context || guard)
            deliver();
    }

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
    // The element that holds it; none for an application or when unreadable.
    virtual AxElement parent(const AxElement& element) = 0;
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

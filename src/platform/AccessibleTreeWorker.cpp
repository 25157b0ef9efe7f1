#include "platform/AccessibleTreeWorker.h"

#include <QDeadlineTimer>
#include <algorithm>

namespace
{

// Passes each call on while the budget lasts, each with no more time than is left;
// after that every call fails at once.
class BudgetedTree final : public AccessibleTree
{
public:
    BudgetedTree(AccessibleTree& tree, QDeadlineTimer deadline)
        : tree_(tree)
        , deadline_(deadline)
    {
    }

    void setTimeout(int ms) override { timeoutMs_ = ms; }

    AxElement application(qint64 pid) override
    {
        return open() ? tree_.application(pid) : AxElement();
    }
    AxElement focusedWindow(qint64 pid) override
    {
        return open() ? tree_.focusedWindow(pid) : AxElement();
    }
    AxElement focusedElement(qint64 pid) override
    {
        return open() ? tree_.focusedElement(pid) : AxElement();
    }
    AxElement selectionHolder(qint64 pid) override
    {
        return open() ? tree_.selectionHolder(pid) : AxElement();
    }
    AxElement elementAt(qint64 pid, QPoint at) override
    {
        return open() ? tree_.elementAt(pid, at) : AxElement();
    }
    QList<AxElement> children(const AxElement& e) override
    {
        return open() ? tree_.children(e) : QList<AxElement>();
    }
    AxElement parent(const AxElement& e) override { return open() ? tree_.parent(e) : AxElement(); }
    QString role(const AxElement& e) override { return open() ? tree_.role(e) : QString(); }
    std::optional<QString> name(const AxElement& e) override
    {
        return open() ? tree_.name(e) : std::nullopt;
    }
    bool hasState(const AxElement& e, State state) override
    {
        return open() && tree_.hasState(e, state);
    }
    std::optional<QRect> frame(const AxElement& e) override
    {
        return open() ? tree_.frame(e) : std::nullopt;
    }
    std::optional<QString> text(const AxElement& e) override
    {
        return open() ? tree_.text(e) : std::nullopt;
    }
    std::optional<QString> selectedText(const AxElement& e) override
    {
        return open() ? tree_.selectedText(e) : std::nullopt;
    }
    std::optional<AxShortcut> shortcut(const AxElement& e) override
    {
        return open() ? tree_.shortcut(e) : std::nullopt;
    }
    int press(const AxElement& e) override { return open() ? tree_.press(e) : AxResult::failure; }
    int focus(const AxElement& e) override { return open() ? tree_.focus(e) : AxResult::failure; }
    int setText(const AxElement& e, const QString& value) override
    {
        return open() ? tree_.setText(e, value) : AxResult::failure;
    }
    int select(const AxElement& e, int start, int length) override
    {
        return open() ? tree_.select(e, start, length) : AxResult::failure;
    }

private:
    bool open()
    {
        const qint64 left = deadline_.remainingTime();
        if (left == 0)
            return false;
        tree_.setTimeout(left < 0 ? timeoutMs_ : int(std::min<qint64>(timeoutMs_, left)));
        return true;
    }

    AccessibleTree& tree_;
    QDeadlineTimer deadline_;
    int timeoutMs_ = 800;
};

} // namespace

AccessibleTreeWorker::AccessibleTreeWorker(AccessibleTree& tree)
    : tree_(tree)
    , inThread_(std::make_unique<QObject>())
    , onMain_(std::make_unique<QObject>())
{
    thread_.setObjectName(QStringLiteral("accessibility"));
    inThread_->moveToThread(&thread_);
    thread_.start();
}

AccessibleTreeWorker::~AccessibleTreeWorker()
{
    QThread* thread = &thread_;
    post([thread] { thread->quit(); });
    thread_.wait();
    inThread_.reset();
    onMain_.reset();
}

void AccessibleTreeWorker::submit(int budgetMs, QObject* context, AccessibleTree::ErasedJob job)
{
    const QDeadlineTimer deadline(budgetMs);
    QPointer<QObject> guard(context);
    const bool guarded = context != nullptr;
    QObject* onMain = onMain_.get();
    QMetaObject::invokeMethod(
        inThread_.get(),
        [this, deadline, guard, guarded, onMain, job = std::move(job)] {
            BudgetedTree budgeted(tree_, deadline);
            AccessibleTree::Delivery deliver = job(budgeted);
            // The guard is only looked at on the main thread, where its object lives.
            QMetaObject::invokeMethod(
                onMain,
                [guard, guarded, deliver = std::move(deliver)] {
                    if (!guarded || guard)
                        deliver();
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void AccessibleTreeWorker::post(std::function<void()> work)
{
    QMetaObject::invokeMethod(inThread_.get(), std::move(work), Qt::QueuedConnection);
}

bool AccessibleTreeWorker::isCurrent() const
{
    return QThread::currentThread() == &thread_;
}

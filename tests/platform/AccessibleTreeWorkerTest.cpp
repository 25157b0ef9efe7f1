#include "platform/AccessibleTreeWorker.h"

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QQueue>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

namespace
{

// A program whose tree never ends and that takes `callMs` to answer each call, or does
// not answer at all when the time-out is shorter. Records when each call began.
class SlowTree final : public AccessibleTree
{
public:
    explicit SlowTree(int callMs)
        : callMs_(callMs)
    {
        clock_.start();
    }

    // Milliseconds since the tree was made, at the start of each call.
    QList<qint64> callStarts() const
    {
        QMutexLocker lock(&mutex_);
        return starts_;
    }
    QThread* callThread() const
    {
        QMutexLocker lock(&mutex_);
        return thread_;
    }

    void setTimeout(int ms) override { timeoutMs_ = ms; }
    AxElement application(qint64) override { return answer() ? node() : AxElement(); }
    AxElement focusedWindow(qint64) override { return answer() ? node() : AxElement(); }
    AxElement focusedElement(qint64) override { return {}; }
    AxElement selectionHolder(qint64) override { return {}; }
    AxElement elementAt(qint64, QPoint) override { return {}; }
    QList<AxElement> children(const AxElement&) override
    {
        return answer() ? QList<AxElement>{node(), node(), node()} : QList<AxElement>();
    }
    AxElement parent(const AxElement&) override { return answer() ? node() : AxElement(); }
    QString role(const AxElement&) override { return answer() ? "panel" : QString(); }
    std::optional<QString> name(const AxElement&) override { return std::nullopt; }
    bool hasState(const AxElement&, State) override { return answer() && false; }
    std::optional<QRect> frame(const AxElement&) override { return std::nullopt; }
    std::optional<QString> text(const AxElement&) override { return std::nullopt; }
    std::optional<QString> selectedText(const AxElement&) override { return std::nullopt; }
    std::optional<AxShortcut> shortcut(const AxElement&) override { return std::nullopt; }
    int press(const AxElement&) override { return AxResult::failure; }
    int focus(const AxElement&) override { return AxResult::failure; }
    int setText(const AxElement&, const QString&) override { return AxResult::failure; }
    int select(const AxElement&, int, int) override { return AxResult::failure; }

private:
    static AxElement node() { return AxElement(std::make_shared<int>(0)); }
    bool answer()
    {
        {
            QMutexLocker lock(&mutex_);
            starts_.append(clock_.elapsed());
            thread_ = QThread::currentThread();
        }
        // A slow program is slow on the real clock: the worker's own time-out is what is
        // tested against it.
        QThread::msleep(std::min(callMs_, timeoutMs_));
        return timeoutMs_ >= callMs_;
    }

    const int callMs_;
    int timeoutMs_ = 800;
    QElapsedTimer clock_;
    mutable QMutex mutex_;
    QList<qint64> starts_;
    QThread* thread_ = nullptr;
};

// The search for the focus as the selection reader makes it: breadth first over what
// is showing, up to 1,500 elements.
int search(AccessibleTree& tree)
{
    tree.setTimeout(250);
    QQueue<AxElement> queue;
    queue.enqueue(tree.focusedWindow(1));
    int visited = 0;
    while (!queue.isEmpty() && visited < 1500) {
        const AxElement element = queue.dequeue();
        ++visited;
        if (tree.hasState(element, AccessibleTree::State::focused))
            return visited;
        for (const AxElement& child : tree.children(element))
            queue.enqueue(child);
    }
    return visited;
}

} // namespace

TEST(AccessibleTreeWorker, AHungProgramIsCutOffByTheBudgetWhileTheMainThreadServesEvents)
{
    // 40 ms a call: the whole search would take minutes.
    SlowTree tree(40);
    AccessibleTreeWorker worker(tree);
    constexpr int kBudgetMs = 300;

    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);

    QObject context;
    std::optional<int> visited;
    QThread* deliveredOn = nullptr;
    QElapsedTimer clock;
    clock.start();
    worker.submit(kBudgetMs, &context, [&](AccessibleTree& budgeted) -> AccessibleTree::Delivery {
        const int count = search(budgeted);
        return [&, count] {
            visited = count;
            deliveredOn = QThread::currentThread();
        };
    });
    ASSERT_TRUE(waitUntil([&] { return visited.has_value(); }, 5000));
    const qint64 took = clock.elapsed();

    EXPECT_EQ(deliveredOn, qApp->thread());
    EXPECT_NE(tree.callThread(), qApp->thread());
    EXPECT_LT(took, 2000);
    // The search walked on with failing calls after the budget, and asked nothing more.
    const QList<qint64> starts = tree.callStarts();
    ASSERT_FALSE(starts.isEmpty());
    EXPECT_LT(starts.size(), kBudgetMs / 40 + 2);
    // The main thread kept turning while the tree was read.
    EXPECT_GE(ticks, 5);
}

TEST(AccessibleTreeWorker, JobsRunInOrderAndAGoneReceiverGetsNothing)
{
    SlowTree tree(5);
    AccessibleTreeWorker worker(tree);
    QStringList order;
    auto job = [&](const QString& name) {
        return [&order, name](AccessibleTree& t) -> AccessibleTree::Delivery {
            t.role(AxElement());
            return [&order, name] { order.append(name); };
        };
    };
    auto* gone = new QObject;
    QObject kept;
    worker.submit(1000, &kept, job("first"));
    worker.submit(1000, gone, job("dropped"));
    worker.submit(1000, nullptr, job("unguarded"));
    delete gone;
    ASSERT_TRUE(waitUntil([&] { return order.size() == 2; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(order, QStringList({"first", "unguarded"}));
}

TEST(AccessibleTreeWorker, EndsPromptlyWithWorkStillQueued)
{
    SlowTree tree(200);
    QElapsedTimer clock;
    {
        AccessibleTreeWorker worker(tree);
        for (int i = 0; i < 20; ++i)
            worker.submit(300, nullptr, [](AccessibleTree& t) -> AccessibleTree::Delivery {
                search(t);
                return [] {};
            });
        clock.start();
    }
    // Every job had its budget counted from when it was handed over, so the queue drains
    // in about one budget, not twenty.
    EXPECT_LT(clock.elapsed(), 1500);
}

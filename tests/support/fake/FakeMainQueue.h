#pragma once

#include "core/MainQueue.h"

#include <QPointer>
#include <algorithm>
#include <vector>

// A main queue on a clock that only the test moves: advance() runs the due work in time
// order, setting the clock to each item's time as it runs it; repeating work comes back.
class FakeMainQueue final : public MainQueue
{
public:
    qint64 time = 1'000'000;

    qint64 now() override { return time; }

    WorkItem after(int ms, QObject* context, std::function<void()> work) override
    {
        auto cancelled = std::make_shared<bool>(false);
        items_.push_back({time + ms, next_++, cancelled, context, std::move(work)});
        return WorkItem(cancelled);
    }

    WorkItem every(int ms, QObject* context, std::function<void()> work) override
    {
        auto cancelled = std::make_shared<bool>(false);
        items_.push_back({time + ms, next_++, cancelled, context, std::move(work), ms});
        return WorkItem(cancelled);
    }

    void advance(qint64 ms)
    {
        const qint64 target = time + ms;
        for (;;) {
            auto due
                = std::min_element(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
                      return a.due != b.due ? a.due < b.due : a.order < b.order;
                  });
            if (due == items_.end() || due->due > target)
                break;
            Item item = std::move(*due);
            items_.erase(due);
            time = item.due;
            if (*item.cancelled || !item.context)
                continue;
            if (item.period > 0) {
                // The next beat is queued before this one runs, as a repeating timer has it.
                items_.push_back({item.due + item.period, next_++, item.cancelled, item.context,
                    item.work, item.period});
            }
            item.work();
        }
        time = target;
    }

    // Work waiting that was not called off.
    int pending() const
    {
        return int(std::count_if(items_.begin(), items_.end(),
            [](const Item& i) { return !*i.cancelled && i.context; }));
    }

private:
    struct Item {
        qint64 due;
        quint64 order;
        std::shared_ptr<bool> cancelled;
        QPointer<QObject> context;
        std::function<void()> work;
        // Repeating work comes back every `period` ms; 0 runs once.
        int period = 0;
    };
    std::vector<Item> items_;
    quint64 next_ = 0;
};

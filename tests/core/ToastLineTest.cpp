#include "core/ToastLine.h"

#include "support/fake/FakeMainQueue.h"

#include <gtest/gtest.h>

TEST(ToastLine, EachTextStaysItsOwnTime)
{
    FakeMainQueue queue;
    ToastLine line(queue);
    int changes = 0;
    QObject::connect(&line, &ToastLine::changed, [&] { ++changes; });

    line.show(QStringLiteral("a"), 1800);
    queue.advance(1000);
    line.show(QStringLiteral("b"), 1800);
    queue.advance(1000); // the first timer finds another text
    EXPECT_EQ(line.text(), QStringLiteral("b"));
    queue.advance(799);
    EXPECT_EQ(line.text(), QStringLiteral("b"));
    queue.advance(1);
    EXPECT_FALSE(line.text().has_value());
    EXPECT_EQ(changes, 3);

    line.show(QStringLiteral("c"), 2000);
    queue.advance(1000);
    line.show(QStringLiteral("c"), 2000);
    queue.advance(1000); // the older timer finds an equal text
    EXPECT_FALSE(line.text().has_value());
}

TEST(ToastLine, PendingTimersDieWithIt)
{
    FakeMainQueue queue;
    auto line = std::make_unique<ToastLine>(queue);
    line->show(QStringLiteral("a"), 1800);
    ASSERT_GT(queue.pending(), 0);
    line.reset();
    EXPECT_EQ(queue.pending(), 0);
    queue.advance(3000);
}

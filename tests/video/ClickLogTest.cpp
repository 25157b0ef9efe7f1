#include "video/ClickLog.h"

#include "video/ScreenRecorder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vx
{

TEST(ClickLog, ClicksArePlacedInTheAreaAndTimedFromTheFirstPicture)
{
    const QRectF area(100, 200, 400, 300);
    const qint64 zero = 5'000'000'000;
    struct Case {
        const char* what;
        qint64 at;
        QPointF point;
        std::optional<ClickEvent> logged;
    };
    const Case cases[] = {
        {"inside", zero + 1'500'000'000, {200, 350}, ClickEvent{1.5, 0.25, 0.5}},
        {"top left corner", zero, {100, 200}, ClickEvent{0, 0, 0}},
        {"last row", zero + 10'000'000, {300, 499.5}, ClickEvent{0.01, 0.5, 299.5 / 300}},
        {"right edge", zero + 1, {500, 300}, std::nullopt},
        {"bottom edge", zero + 1, {300, 500}, std::nullopt},
        {"left of the area", zero + 1, {99.9, 300}, std::nullopt},
        {"before the first picture", zero - 1, {200, 300}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto logged = clicksInArea({{c.at, c.point}}, zero, area);
        if (c.logged) {
            ASSERT_EQ(logged.size(), 1u) << c.what;
            EXPECT_NEAR(logged[0].t, c.logged->t, 1e-9) << c.what;
            EXPECT_DOUBLE_EQ(logged[0].x, c.logged->x) << c.what;
            EXPECT_DOUBLE_EQ(logged[0].y, c.logged->y) << c.what;
        } else {
            EXPECT_TRUE(logged.empty()) << c.what;
        }
    }
    // No picture at all, or an empty area: nothing to place clicks in.
    EXPECT_TRUE(clicksInArea({{zero + 1, {200, 300}}}, -1, area).empty());
    EXPECT_TRUE(clicksInArea({{zero + 1, {100, 200}}}, zero, QRectF(100, 200, 0, 300)).empty());
}

TEST(ClickLog, EachVideoPathHasItsOwnLogWhichReadsBackAsWritten)
{
    QTemporaryDir dir;
    const QString a = clickLogPath("/home/u/Videos/Rec 1.mp4", dir.path());
    const QString b = clickLogPath("/home/u/Desktop/Rec 1.mp4", dir.path());
    EXPECT_NE(a, b) << "same name, other folder";
    EXPECT_EQ(a, clickLogPath("/home/u/Videos/Rec 1.mp4", dir.path()));
    EXPECT_TRUE(a.startsWith(dir.path() + "/clicks/Rec 1-"));
    EXPECT_TRUE(a.endsWith(".json"));

    const std::vector<ClickEvent> clicks{{0.5, 0.25, 0.75}, {2, 0, 1}};
    ASSERT_TRUE(writeClickLog(a, clicks));
    EXPECT_EQ(readClickLog(a), clicks);
    EXPECT_TRUE(readClickLog(b).empty());
    QFile file(a);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), R"([{"t":0.5,"x":0.25,"y":0.75},{"t":2,"x":0,"y":1}])");
}

} // namespace vx

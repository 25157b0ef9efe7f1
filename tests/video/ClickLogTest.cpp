#include "video/ClickLog.h"

#include "video/ScreenRecorder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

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
        {"left edge", zero, {100, 350}, ClickEvent{0, 0, 0.5}},
        {"last row", zero + 10'000'000, {300, 499.5}, ClickEvent{0.01, 0.5, 299.5 / 300}},
        {"bottom edge", zero + 2'000'000'000, {300, 500}, ClickEvent{2, 0.5, 1}},
        {"right edge", zero + 1, {500, 300}, std::nullopt},
        {"top edge", zero + 1, {300, 200}, std::nullopt},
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
    ASSERT_TRUE(writeClickLog(a, clicks, 12.5));
    EXPECT_EQ(readClickLog(a).clicks, clicks);
    EXPECT_EQ(readClickLog(a).duration, 12.5);
    EXPECT_TRUE(readClickLog(b).clicks.empty());
    QFile file(a);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(),
        R"({"clicks":[{"t":0.5,"x":0.25,"y":0.75},{"t":2,"x":0,"y":1}],"duration":12.5})");
}

TEST(ClickLog, AMovedVideoFindsTheOneLogOfItsNameAndLength)
{
    const std::vector<ClickEvent> mine{{1, 0.5, 0.5}};
    const std::vector<ClickEvent> other{{2, 0.1, 0.1}};
    struct Log {
        const char* video; // where the movie was recorded
        std::vector<ClickEvent> clicks;
        std::optional<double> duration; // none: a bare array, as older logs are
    };
    struct Case {
        const char* what;
        std::vector<Log> logs;
        const char* video; // where it is opened
        double duration;
        std::vector<ClickEvent> found;
    };
    const Case cases[] = {
        {"its own log, whatever its length", {{"/v/Rec 1.mp4", mine, 99}}, "/v/Rec 1.mp4", 10,
            mine},
        {"moved", {{"/v/Rec 1.mp4", mine, 10.1}}, "/w/Rec 1.mp4", 10, mine},
        {"moved, a bracket in its name", {{"/v/Rec [1].mp4", mine, 10}}, "/w/Rec [1].mp4", 10,
            mine},
        {"moved, another length", {{"/v/Rec 1.mp4", mine, 11}}, "/w/Rec 1.mp4", 10, {}},
        {"moved, a log without a length", {{"/v/Rec 1.mp4", mine, std::nullopt}}, "/w/Rec 1.mp4",
            10, {}},
        {"moved, one of two of that name has its length",
            {{"/v/Rec 1.mp4", mine, 10}, {"/x/Rec 1.mp4", other, 30}}, "/w/Rec 1.mp4", 10, mine},
        {"moved, two of that name and length",
            {{"/v/Rec 1.mp4", mine, 10}, {"/x/Rec 1.mp4", other, 10}}, "/w/Rec 1.mp4", 10, {}},
        {"renamed", {{"/v/Rec 1.mp4", mine, 10}}, "/v/Rec 2.mp4", 10, {}},
        {"a longer name that begins alike", {{"/v/Rec 1 copy.mp4", mine, 10}}, "/w/Rec 1.mp4", 10,
            {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        for (const Log& log : c.logs) {
            const QString path = clickLogPath(log.video, dir.path());
            if (log.duration) {
                ASSERT_TRUE(writeClickLog(path, log.clicks, *log.duration));
                continue;
            }
            ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(R"([{"t":1,"x":0.5,"y":0.5}])");
        }
        EXPECT_EQ(findClickLog(c.video, dir.path(), c.duration), c.found);
    }
}

// A log that is there but is no click log says so, so that the editor can tell the user
// why the video has no zooms; a log that is missing, or empty of clicks, says nothing.
TEST(ClickLog, ALogThatCannotBeReadIsToldApartFromNone)
{
    QTemporaryDir dir;
    const QString video = QStringLiteral("/home/u/Videos/Rec 2.mp4");
    const QString path = clickLogPath(video, dir.path());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    const struct {
        const char* what;
        std::optional<QByteArray> bytes; // nothing: no file
        bool unreadable;
        size_t clicks;
    } cases[] = {
        {"no log", std::nullopt, false, 0},
        {"no clicks", R"({"clicks":[],"duration":3})", false, 0},
        {"a bare list", R"([{"t":1,"x":0.5,"y":0.5}])", false, 1},
        {"random bytes", QByteArray("\x01\xfe garbage \x7f", 12), true, 0},
        {"cut short", R"({"clicks":[{"t":1,"x":0.5,"y")", true, 0},
        {"a click of another shape", R"({"clicks":[{"t":"one"}],"duration":3})", true, 0},
        {"clicks that are no list", R"({"clicks":"many","duration":3})", true, 0},
        {"a number", "42", true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(path);
        if (c.bytes) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(*c.bytes);
        }
        EXPECT_EQ(readClickLog(path).unreadable, c.unreadable);
        bool unreadable = !c.unreadable;
        EXPECT_EQ(findClickLog(video, dir.path(), 3, &unreadable).size(), c.clicks);
        EXPECT_EQ(unreadable, c.unreadable);
    }
}

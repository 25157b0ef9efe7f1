#include "app/SingleInstance.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace
{

mode_t modeOf(const QString& path)
{
    struct stat st {
    };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
}

} // namespace

// Who may run beside a program holding the place: nobody with the same data, whatever the
// display; anybody with other data. Each start is told what it found.
TEST(SingleInstance, OneProgramPerDataFolderWhateverTheDisplay)
{
    QTemporaryDir home;
    const QString data = home.filePath("data");
    const QString otherData = home.filePath("other-data");
    const QString runtime = home.filePath("run");
    for (const QString& folder : {data, otherData, runtime})
        ASSERT_TRUE(QDir().mkpath(folder));

    SingleInstance running(data, runtime, ":1.0");
    ASSERT_EQ(running.start(5000), SingleInstance::Start::first);
    EXPECT_EQ(modeOf(data + "/velmoratix.lock"), 0600u);
    int comeForward = 0;
    QObject::connect(&running, &SingleInstance::comeForwardRequested, [&] { ++comeForward; });

    struct Case {
        const char* name;
        QString data;
        QString display;
        SingleInstance::Start expected;
    };
    const Case cases[] = {
        {"same data, other display", data, ":7", SingleInstance::Start::otherDisplay},
        {"same data, other display on another host", data, "remote:1",
            SingleInstance::Start::otherDisplay},
        {"other data, same display", otherData, ":1", SingleInstance::Start::first},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SingleInstance later(c.data, runtime, c.display);
        EXPECT_EQ(later.start(5000), c.expected);
        if (c.expected == SingleInstance::Start::otherDisplay) {
            EXPECT_EQ(later.runningDisplay(), ":1");
        }
    }
    EXPECT_EQ(comeForward, 0);

    // Given up, the place is free for the next start at once.
    running.release();
    SingleInstance next(data, runtime, ":7");
    EXPECT_EQ(next.start(5000), SingleInstance::Start::first);
}

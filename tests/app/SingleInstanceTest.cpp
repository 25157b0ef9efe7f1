#include "app/SingleInstance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{

mode_t modeOf(const QString& path)
{
    struct stat st {
    };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
}

// A data folder and a runtime folder of their own.
struct Profile {
    QTemporaryDir home;
    QString data = home.filePath("data");
    QString runtime = home.filePath("run");
    Profile()
    {
        QDir().mkpath(data);
        QDir().mkpath(runtime);
    }
};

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

// Two machines sharing a home over the network may both show on ":0". A start that finds
// the place held by a program on another machine (another host, or another boot under the
// same host name) says which machine at once, rather than asking it through a socket it
// cannot reach and telling the user to end a program they cannot see.
TEST(SingleInstance, AProgramOnAnotherMachineIsNamedAtOnce)
{
    const Profile profile;
    const QString& data = profile.data;
    const QString& runtime = profile.runtime;
    // The other machine's program: its lock held and its note written, as it writes them.
    const int held = ::open(QFile::encodeName(data + "/velmoratix.lock").constData(),
        O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    const QByteArray note = ":0\n/run/user/1000/velmoratix-0123456789abcdef.socket\nalpha\n"
                            "0f1e2d3c-boot-of-alpha\n";
    ASSERT_EQ(::write(held, note.constData(), size_t(note.size())), note.size());

    const struct {
        const char* name;
        SingleInstance::Machine here;
    } cases[] = {
        {"another host", {"beta", "9a8b7c6d-boot-of-beta"}},
        {"the same host name, another boot", {"alpha", "9a8b7c6d-boot-of-beta"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SingleInstance later(data, runtime, ":0", c.here);
        QElapsedTimer took;
        took.start();
        EXPECT_EQ(later.start(10000), SingleInstance::Start::otherMachine);
        EXPECT_LT(took.elapsed(), 1000);
        EXPECT_EQ(later.runningHost(), "alpha");
    }
    ::close(held);

    // Once it has ended, the place is this machine's, and its note names this machine.
    const SingleInstance::Machine here{"beta", "9a8b7c6d-boot-of-beta"};
    SingleInstance next(data, runtime, ":0", here);
    ASSERT_EQ(next.start(5000), SingleInstance::Start::first);
    SingleInstance after(data, runtime, ":5", {"gamma", "boot-of-gamma"});
    EXPECT_EQ(after.start(5000), SingleInstance::Start::otherMachine);
    EXPECT_EQ(after.runningHost(), "beta");
}

// A host renamed while the program runs (a new lease, hostnamectl) is still the machine it
// runs on: the same boot id makes a later start bring it forward, not name it as another.
TEST(SingleInstance, ARenamedHostWithTheSameBootIsTheSameMachine)
{
    const Profile profile;
    const QString& data = profile.data;
    const QString& runtime = profile.runtime;
    SingleInstance running(data, runtime, ":0", {"alpha", "0f1e2d3c-boot"});
    ASSERT_EQ(running.start(5000), SingleInstance::Start::first);
    int comeForward = 0;
    QObject::connect(&running, &SingleInstance::comeForwardRequested, [&] { ++comeForward; });

    // Asked from a thread of its own: the running program answers on this one's events.
    SingleInstance::Start found = SingleInstance::Start::first;
    std::thread later([&] {
        SingleInstance renamed(data, runtime, ":0", {"alpha-renamed", "0f1e2d3c-boot"});
        found = renamed.start(10000);
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return comeForward == 1; }, 15000));
    later.join();
    EXPECT_EQ(found, SingleInstance::Start::handedOver);
}

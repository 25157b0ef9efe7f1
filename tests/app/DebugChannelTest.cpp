#include "app/DebugCommandChannel.h"
#include "core/AppSettings.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace
{

const QFileDevice::Permissions kPrivate = QFileDevice::ReadOwner | QFileDevice::WriteOwner
    | QFileDevice::ReadUser | QFileDevice::WriteUser;

// A private folder with a command file in it, and a channel whose every line is recorded.
class DebugChannel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
        path = dir.filePath("commands");
        QObject::connect(&channel, &DebugCommandChannel::lineReceived,
            [this](const QString& line) { received.append(line); });
    }

    void write(const QByteArray& content, mode_t mode = 0600)
    {
        QFile::remove(path);
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT, mode);
        ASSERT_GE(fd, 0);
        ::fchmod(fd, mode); // past the umask
        ASSERT_EQ(::write(fd, content.constData(), size_t(content.size())), content.size());
        ::close(fd);
    }
    QByteArray content() const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Everything in the folder except the command file: claimed copies must not linger.
    QStringList leftovers() const
    {
        QStringList names
            = QDir(dir.path())
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
        names.removeAll("commands");
        return names;
    }

    QTemporaryDir dir;
    QString path;
    DebugCommandChannel channel{AppSettings::shared()};
    QStringList received;
};

// The warnings written while it lives.
class WarningLog
{
public:
    WarningLog()
    {
        taken().clear();
        previous_ = qInstallMessageHandler(&WarningLog::take);
    }
    ~WarningLog() { qInstallMessageHandler(previous_); }
    QStringList lines() const { return taken(); }

private:
    static QStringList& taken()
    {
        static QStringList lines;
        return lines;
    }
    static void take(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (type == QtWarningMsg)
            taken().append(text);
    }
    QtMessageHandler previous_ = nullptr;
};

// Appends with open/write/close per write, as `echo line >> file` does.
void append(const QString& path, const QByteArray& text)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, text.constData(), size_t(text.size())), text.size());
    ::close(fd);
}

} // namespace

TEST_F(DebugChannel, DeliversEachNonEmptyLineOnceAndLeavesAnEmptyPrivateFile)
{
    struct Case {
        const char* content;
        QStringList lines;
    };
    const Case cases[] = {
        {"notch:clipboard\n\nsnapshot:/tmp/a b\n", {"notch:clipboard", "snapshot:/tmp/a b"}},
        {"no final line feed", {"no final line feed"}}, {"\n\n", {}},
        {"  spaced \r\n", {"  spaced \r"}}, // lines are handed on untrimmed
        {"caf\xc3\xa9:\xe2\x9c\x93\n", {QString::fromUtf8("caf\xc3\xa9:\xe2\x9c\x93")}},
        {"bad \xff\xfe utf-8\n", {}}, // not text: nothing runs
    };
    for (const Case& c : cases) {
        received.clear();
        write(c.content);
        channel.poll(path);
        EXPECT_EQ(received, c.lines) << c.content;
        EXPECT_EQ(content(), QByteArray()) << c.content;
        EXPECT_EQ(QFileInfo(path).permissions(), kPrivate);
        EXPECT_EQ(leftovers(), QStringList()) << c.content;

        // The emptied file is not read again.
        received.clear();
        channel.poll(path);
        EXPECT_TRUE(received.isEmpty());
    }
}

TEST_F(DebugChannel, LeavesAnEmptyFileUntouched)
{
    write("");
    // Dated long ago: any write the poll made would date it now.
    const timespec longAgo[2] = {{1'000'000, 0}, {1'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), longAgo, 0), 0);
    struct stat before;
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
    ASSERT_EQ(before.st_mtim.tv_sec, 1'000'000);
    channel.poll(path);
    struct stat after;
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_TRUE(received.isEmpty());

    // A missing file is no error either; the channel just waits for it.
    QFile::remove(path);
    channel.poll(path);
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(DebugChannel, DropsLinesWhileNothingIsConnected)
{
    QObject::disconnect(&channel, &DebugCommandChannel::lineReceived, nullptr, nullptr);
    write("snapshot:/tmp/x\n");
    channel.poll(path);
    EXPECT_EQ(content(), QByteArray());
}

TEST_F(DebugChannel, IgnoresFilesOthersCouldHaveWritten)
{
    const QByteArray command = "snapshot:/tmp/x\n";
    struct Case {
        const char* what;
        std::function<void()> arrange;
        // What the log line that refuses it says.
        const char* why;
    };
    const QString target = dir.filePath("target");
    const char* const open = "its group or other users may read or write it";
    const char* const folder = "its folder is not the user's alone to write";
    const Case cases[] = {
        {"group-writable file", [&] { write(command, 0620); }, open},
        {"group-readable file", [&] { write(command, 0640); }, open},
        {"world-readable file", [&] { write(command, 0604); }, open},
        {"symbolic link to a private file",
            [&] {
                QFile::remove(path);
                QFile t(target);
                ASSERT_TRUE(t.open(QIODevice::WriteOnly));
                t.write(command);
                t.close();
                ::chmod(QFile::encodeName(target).constData(), 0600);
                ASSERT_TRUE(QFile::link(target, path));
            },
            "it is a symbolic link"},
        {"private file in a group-writable folder",
            [&] {
                write(command);
                ::chmod(QFile::encodeName(dir.path()).constData(), 0770);
            },
            folder},
        {"private file in a world-writable folder",
            [&] {
                write(command);
                ::chmod(QFile::encodeName(dir.path()).constData(), 01777);
            },
            folder},
    };
    WarningLog log;
    for (const Case& c : cases) {
        c.arrange();
        const qsizetype before = log.lines().size();
        channel.poll(path);
        channel.poll(path);
        EXPECT_TRUE(received.isEmpty()) << c.what;
        EXPECT_EQ(content(), command) << c.what;
        // Said once, with the reason, however often the file is looked at; a case with
        // the reason of the one before says nothing new.
        const QStringList said = log.lines().mid(before);
        if (said.isEmpty()) {
            EXPECT_TRUE(before > 0 && log.lines().last().endsWith(QString::fromUtf8(c.why)))
                << c.what;
        } else {
            EXPECT_EQ(said.size(), 1) << c.what;
            EXPECT_TRUE(
                said.first().contains(path) && said.first().endsWith(QString::fromUtf8(c.why)))
                << said.join('\n').toStdString();
        }
        ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
        QFile::remove(path);
        QFile::remove(target);
    }

    if (::geteuid() == 0) {
        // Only root can give a file away; a file of another user is not obeyed.
        write(command);
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        channel.poll(path);
        EXPECT_TRUE(received.isEmpty());
        EXPECT_EQ(content(), command);
        ASSERT_FALSE(log.lines().isEmpty());
        EXPECT_TRUE(log.lines().last().endsWith("another user owns it"));
    }
}

TEST_F(DebugChannel, WaitsForAWriterThatStillHoldsTheClaimedFile)
{
    // A script that keeps the file open while it writes: its later lines go to the file
    // already claimed, and must be neither lost nor cut in half.
    QFile heldOpen(path);
    ASSERT_TRUE(heldOpen.open(QIODevice::WriteOnly | QIODevice::Append));
    ::fchmod(heldOpen.handle(), 0600);
    heldOpen.write("one\n");
    heldOpen.flush();
    channel.poll(path);
    EXPECT_EQ(received, QStringList({"one"}));
    EXPECT_EQ(content(), QByteArray());

    heldOpen.write("tw");
    heldOpen.flush();
    append(path, "four\n"); // a second writer, through the path
    channel.poll(path);
    EXPECT_EQ(received, QStringList({"one"}));

    // Once the writer lets go, its lines come first, then those written to the path.
    heldOpen.write("o\nthree");
    heldOpen.close();
    channel.poll(path);
    EXPECT_EQ(received, QStringList({"one", "two", "three", "four"}));
    EXPECT_EQ(leftovers(), QStringList());
}

TEST_F(DebugChannel, LosesAndRepeatsNothingWhileAWriterAppends)
{
    constexpr int kLines = 300;
    write("");
    std::atomic<bool> done = false;
    std::thread writer([&] {
        for (int i = 0; i < kLines; ++i) {
            append(path, QByteArray::number(i) + '\n');
            // Paced so that reads fall between and inside the writer's appends; the
            // moments are what is varied, nothing waits for an outcome.
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        done = true;
    });
    while (!done) {
        channel.poll(path);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    writer.join();
    for (int i = 0; i < 3; ++i)
        channel.poll(path);

    QStringList expected;
    for (int i = 0; i < kLines; ++i)
        expected.append(QString::number(i));
    EXPECT_EQ(received, expected);
    EXPECT_EQ(leftovers(), QStringList());
}

TEST_F(DebugChannel, WatchesTheFileOnlyWhenConfiguredAndRunsEachNewLine)
{
    // Without the setting the channel never starts.
    AppSettings::shared().database().remove("debugCommandFile");
    channel.start();
    EXPECT_EQ(channel.watchedPaths(), QStringList());
    EXPECT_EQ(channel.findChild<QTimer*>(), nullptr);

    // Configured before the file exists: the folder's watch sees it made.
    AppSettings::shared().database().setValue("debugCommandFile", path);
    channel.start();
    EXPECT_EQ(channel.watchedPaths(), QStringList({QFileInfo(path).absolutePath()}));
    // No timer runs while nothing is written.
    for (QTimer* timer : channel.findChildren<QTimer*>())
        EXPECT_FALSE(timer->isActive());
    // Started once: a second start makes no second watcher.
    channel.start();
    EXPECT_EQ(channel.findChildren<QTimer*>().size(), 1);

    write("notch:meeting\n");
    EXPECT_TRUE(waitUntil([&] { return received.size() == 1; }, 10000));
    EXPECT_EQ(received, QStringList({"notch:meeting"}));
    // The file put back after the claim is watched in its turn.
    append(path, "notch:close\n");
    EXPECT_TRUE(waitUntil([&] { return received.size() == 2; }, 10000));
    EXPECT_EQ(received, QStringList({"notch:meeting", "notch:close"}));
    EXPECT_TRUE(channel.watchedPaths().contains(path));
    for (QTimer* timer : channel.findChildren<QTimer*>())
        EXPECT_FALSE(timer->isActive());
    AppSettings::shared().database().remove("debugCommandFile");
}

// Showing a file in the file manager: the bus service is asked to select it, and the
// folder opens only when nobody answers.
#include "platform/linux/FileManagerReveal.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>
#include <optional>

namespace
{

// Stands in for the file manager under a bus name of the test's own, so that no real one
// is started by the bus.
class FakeFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QStringList shown;
    QString startupId;

public slots:
    void ShowItems(const QStringList& uris, const QString& startup)
    {
        shown += uris;
        startupId = startup;
    }
};

QString testService()
{
    return QStringLiteral("org.velmoratix.TestFileManager.p%1")
        .arg(QCoreApplication::applicationPid());
}

} // namespace

TEST(FileManagerReveal, AsksTheFileManagerToSelectTheFileAndOpensNoFolder)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected());
    FakeFileManager manager;
    ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
        QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService(testService()));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a movie #1.mp4"));
    QStringList opened;
    const FileManagerReveal reveal([&](const QString& folder) { opened << folder; }, testService());
    std::optional<bool> answer;
    reveal.reveal(path, [&](bool shown) { answer = shown; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 10000));
    EXPECT_TRUE(*answer);
    EXPECT_EQ(manager.shown, QStringList{QUrl::fromLocalFile(path).toString()});
    EXPECT_TRUE(opened.isEmpty());

    bus.unregisterService(testService());
    bus.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
}

TEST(FileManagerReveal, OpensTheFolderWhenNoFileManagerAnswers)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("clip.png"));
    QStringList opened;
    const FileManagerReveal reveal([&](const QString& folder) { opened << folder; },
        testService() + QStringLiteral(".absent"));
    std::optional<bool> answer;
    reveal.reveal(path, [&](bool shown) { answer = shown; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 10000));
    EXPECT_FALSE(*answer);
    EXPECT_EQ(opened, QStringList{QDir(dir.path()).absolutePath()});

    // An empty path asks nobody and opens nothing.
    opened.clear();
    bool called = false;
    reveal.reveal(QString(), [&](bool) { called = true; });
    EXPECT_FALSE(called);
    EXPECT_TRUE(opened.isEmpty());
}

#include "FileManagerRevealTest.moc"

#include "core/PrivateTemp.h"

#include "core/AtomicFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

QFileDevice::Permissions ownerOnly()
{
    return QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
        | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
}

} // namespace

// Run by the kill test in a child process: makes its run folder under the runtime folder
// it is given, puts a file in it, says where, and waits to be killed.
TEST(PrivateTempChild, HoldsARunFolderUntilKilled)
{
    if (qEnvironmentVariableIsEmpty("VX_PRIVATE_TEMP_CHILD"))
        GTEST_SKIP() << "only as the kill test's child";
    const QString file = PrivateTemp::templatePath(QStringLiteral("render.mp4"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("frames");
    out.close();
    // A movie being saved in the user's folder, half written.
    AtomicFile saving(qEnvironmentVariable("VX_SAVE_TO"), AtomicFile::Access::Visible);
    ASSERT_TRUE(saving.ok());
    printf("%s\n%s\n", qPrintable(saving.path()), qPrintable(file));
    fflush(stdout);
    getchar();
}

TEST(PrivateTemp, FoldersArePrivateAndAKilledRunsFilesGoAtTheNextStart)
{
    // The test process's own runtime folder, in which the files written by the tests before
    // this one have made this run's folder already; the child is given the same one.
    const QString base = PrivateTemp::baseFolder();
    ASSERT_TRUE(base.endsWith(QStringLiteral("/Velmoratix"))) << base.toStdString();
    const QString runtime = base.chopped(QStringLiteral("/Velmoratix").size());
    ASSERT_TRUE(
        base.startsWith(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + u'/'));

    // A run that was killed with a file in its folder.
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VX_PRIVATE_TEMP_CHILD"), QStringLiteral("1"));
    env.insert(QStringLiteral("VX_TEST_RUNTIME_DIR"), runtime);
    QTemporaryDir videos;
    env.insert(QStringLiteral("VX_SAVE_TO"), videos.filePath(QStringLiteral("clip (edited).mp4")));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_filter=PrivateTempChild.*")});
    ASSERT_TRUE(child.waitForStarted());
    QStringList said;
    while (said.size() < 2) {
        if (!child.canReadLine())
            ASSERT_TRUE(child.waitForReadyRead(30000));
        else if (const QString line = QString::fromLocal8Bit(child.readLine()).trimmed();
                 line.startsWith(u'/'))
            said << line;
    }
    const QString killedPart = said[0];
    const QString killedFile = said[1];
    ASSERT_TRUE(QFile::exists(killedFile)) << killedFile.toStdString();
    ASSERT_EQ(QFileInfo(killedPart).path(), videos.path());
    ASSERT_TRUE(QFile::exists(killedPart)) << killedPart.toStdString();
    // A part file of another program's making, of the same form, which no run noted.
    const QString foreign = videos.filePath(QStringLiteral(".notes.txt.abcdef.part"));
    QFile(foreign).open(QIODevice::WriteOnly);
    child.kill();
    ASSERT_TRUE(child.waitForFinished());

    // This run's own folder and file.
    const QString ownFile = PrivateTemp::templatePath(QStringLiteral("ocr.png"));
    ASSERT_FALSE(ownFile.isEmpty());
    ASSERT_TRUE(ownFile.startsWith(base + u'/'));
    QFile own(ownFile);
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.close();
    EXPECT_EQ(QFileInfo(base).permissions() & 0777, ownerOnly() & 0777);
    EXPECT_EQ(QFileInfo(PrivateTemp::folder()).permissions() & 0777, ownerOnly() & 0777);
    // A loose file an older version left.
    QFile loose(base + QStringLiteral("/vx-ocr-123456.png"));
    ASSERT_TRUE(loose.open(QIODevice::WriteOnly));
    loose.close();

    // The killed run's folder, the movie it was saving and the loose file.
    EXPECT_EQ(PrivateTemp::removeLeftovers(base), 3);
    EXPECT_FALSE(QFile::exists(killedPart));
    EXPECT_TRUE(QFile::exists(foreign));
    EXPECT_FALSE(QFile::exists(killedFile));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(killedFile).path()));
    EXPECT_FALSE(loose.exists());
    EXPECT_TRUE(QFile::exists(ownFile));
    EXPECT_EQ(PrivateTemp::removeLeftovers(base), 0);
}

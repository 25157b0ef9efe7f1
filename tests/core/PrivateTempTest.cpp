#include "core/PrivateTemp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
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
    printf("%s\n", qPrintable(file));
    fflush(stdout);
    getchar();
}

TEST(PrivateTemp, FoldersArePrivateAndAKilledRunsFilesGoAtTheNextStart)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    QFile::setPermissions(runtime.path(), ownerOnly());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));

    // A run that was killed with a file in its folder.
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VX_PRIVATE_TEMP_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_filter=PrivateTempChild.*")});
    ASSERT_TRUE(child.waitForStarted());
    QString killedFile;
    while (!killedFile.startsWith(u'/')) {
        if (!child.canReadLine())
            ASSERT_TRUE(child.waitForReadyRead(30000));
        else
            killedFile = QString::fromLocal8Bit(child.readLine()).trimmed();
    }
    ASSERT_TRUE(QFile::exists(killedFile)) << killedFile.toStdString();
    child.kill();
    ASSERT_TRUE(child.waitForFinished());

    // This run's own folder and file.
    const QString base = PrivateTemp::baseFolder();
    EXPECT_EQ(base, runtime.path() + QStringLiteral("/Velmoratix"));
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

    EXPECT_EQ(PrivateTemp::removeLeftovers(base), 2);
    EXPECT_FALSE(QFile::exists(killedFile));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(killedFile).path()));
    EXPECT_FALSE(loose.exists());
    EXPECT_TRUE(QFile::exists(ownFile));
    EXPECT_EQ(PrivateTemp::removeLeftovers(base), 0);
}

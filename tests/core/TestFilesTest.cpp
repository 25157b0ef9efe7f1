// The test programs of a folder share one executable, and each runs only its own files'
// tests: the shared test main's selection by VX_TEST_FILES. The test main also gives each
// process folders of its own and holds it to the cores CTest handed it.
#include "support/TestCores.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace
{

struct Listing {
    int exitCode = -1;
    QStringList suites;
};

Listing listTests(const QString& files, const QStringList& arguments = {})
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VX_TEST_FILES"), files);
    process.setProcessEnvironment(env);
    process.start(QCoreApplication::applicationFilePath(),
        arguments + QStringList{QStringLiteral("--gtest_list_tests")});
    Listing listing;
    if (!process.waitForFinished(60000))
        return listing;
    listing.exitCode = process.exitCode();
    for (const QByteArray& line : process.readAllStandardOutput().split('\n'))
        if (!line.isEmpty() && !line.startsWith(' '))
            listing.suites << QString::fromUtf8(line).section(u'.', 0, 0);
    return listing;
}

} // namespace

TEST(TestFilesSelection, OnlyTheNamedFilesTestsRunAndACommandLineFilterStillApplies)
{
    // This file, with two suites, and a file of the same executable with more.
    const Listing own = listTests(QStringLiteral("core/TestFilesTest.cpp"));
    EXPECT_EQ(own.exitCode, 0);
    EXPECT_EQ(own.suites, (QStringList{"TestFilesSelection", "TestSurroundings"}));

    const Listing two
        = listTests(QStringLiteral("core/TestFilesTest.cpp,core/AppSettingsTest.cpp"));
    EXPECT_EQ(two.exitCode, 0);
    EXPECT_TRUE(two.suites.contains(QStringLiteral("TestFilesSelection")));
    EXPECT_GT(two.suites.size(), 2);

    // A filter narrows the selection and cannot widen it.
    const Listing filtered = listTests(QStringLiteral("core/TestFilesTest.cpp"),
        {QStringLiteral("--gtest_filter=-TestFilesSelection.*:TestSurroundings.*")});
    EXPECT_EQ(filtered.exitCode, 0);
    EXPECT_TRUE(filtered.suites.isEmpty()) << qPrintable(filtered.suites.join(u' '));
}

TEST(TestFilesSelection, AListThatNamesNoTestFileIsAnError)
{
    EXPECT_EQ(listTests(QStringLiteral("core/NoSuchTest.cpp")).exitCode, 2);
    // A file name is matched whole, not as the end of another one's.
    EXPECT_EQ(listTests(QStringLiteral("FilesTest.cpp")).exitCode, 2);
}

TEST(TestSurroundings, EveryFolderOfTheProcessIsItsOwn)
{
    const QString home = qEnvironmentVariable("HOME");
    ASSERT_FALSE(home.isEmpty());
    for (const char* name :
        {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "TMPDIR"}) {
        const QString folder = qEnvironmentVariable(name);
        EXPECT_TRUE(folder.startsWith(home + u'/')) << name << ": " << folder.toStdString();
    }
    // A runtime folder as the session's: the user's alone.
    const QFileInfo runtime(qEnvironmentVariable("XDG_RUNTIME_DIR"));
    ASSERT_TRUE(runtime.isDir());
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
        | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther
        | QFileDevice::ExeOther;
    EXPECT_FALSE(runtime.permissions() & others);
    EXPECT_TRUE(runtime.isWritable());
}

TEST(TestSurroundings, AProgramIsHeldToTheCoresCTestHandedIt)
{
    struct Case {
        std::vector<int> allowed;
        int count;
        QString handed; // CTest's list, empty when it handed none
        std::vector<int> cores;
    };
    const std::vector<int> eight{0, 1, 2, 3, 4, 5, 6, 7};
    const Case cases[] = {
        {eight, 2, "id:2,slots:1;id:5,slots:1", {2, 5}},
        // Core k is the k-th the process may use.
        {{4, 5, 6, 7}, 2, "id:1,slots:1;id:2,slots:1", {5, 6}},
        // Fewer cores than the build counted: they are shared, as there is no other way.
        {{0, 1, 2}, 2, "id:3,slots:1;id:4,slots:1", {0, 1}},
        // Run by hand: the first ones.
        {eight, 2, "", {0, 1}},
        // Not held: no count, or no more cores than it asks for.
        {eight, 0, "id:1,slots:1", {}},
        {{0, 1}, 2, "id:0,slots:1;id:1,slots:1", {}},
    };
    for (const Case& c : cases) {
        QProcessEnvironment environment;
        if (!c.handed.isEmpty()) {
            environment.insert("CTEST_RESOURCE_GROUP_COUNT", "1");
            environment.insert("CTEST_RESOURCE_GROUP_0", "cores,heavy");
            environment.insert("CTEST_RESOURCE_GROUP_0_CORES", c.handed);
            environment.insert("CTEST_RESOURCE_GROUP_0_HEAVY", "id:0,slots:1");
        }
        EXPECT_EQ(testCores(c.allowed, c.count, environment), c.cores)
            << c.count << " of " << c.allowed.size() << ", handed " << c.handed.toStdString();
    }
}

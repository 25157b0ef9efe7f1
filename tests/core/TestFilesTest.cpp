// The test programs of a folder share one executable, and each runs only its own files'
// tests: the shared test main's selection by VX_TEST_FILES.
#include <QCoreApplication>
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
    // This file, and a file of the same executable with two suites.
    const Listing own = listTests(QStringLiteral("core/TestFilesTest.cpp"));
    EXPECT_EQ(own.exitCode, 0);
    EXPECT_EQ(own.suites, QStringList{QStringLiteral("TestFilesSelection")});

    const Listing two
        = listTests(QStringLiteral("core/TestFilesTest.cpp,core/AppSettingsTest.cpp"));
    EXPECT_EQ(two.exitCode, 0);
    EXPECT_TRUE(two.suites.contains(QStringLiteral("TestFilesSelection")));
    EXPECT_GT(two.suites.size(), 1);

    // A filter narrows the selection and cannot widen it.
    const Listing filtered = listTests(QStringLiteral("core/TestFilesTest.cpp"),
        {QStringLiteral("--gtest_filter=-TestFilesSelection.*")});
    EXPECT_EQ(filtered.exitCode, 0);
    EXPECT_TRUE(filtered.suites.isEmpty()) << qPrintable(filtered.suites.join(u' '));
}

TEST(TestFilesSelection, AListThatNamesNoTestFileIsAnError)
{
    EXPECT_EQ(listTests(QStringLiteral("core/NoSuchTest.cpp")).exitCode, 2);
    // A file name is matched whole, not as the end of another one's.
    EXPECT_EQ(listTests(QStringLiteral("FilesTest.cpp")).exitCode, 2);
}

// Every test process gets its own home, XDG folders and temporary folder, so no test
// reads or writes the developer's settings and data, and a test sees only the files its
// own program wrote, whatever else runs on the machine at the same time.
#ifdef VX_TEST_WITHOUT_WIDGETS
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#else
#include <QApplication>
using TestApplication = QApplication;
#endif
#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>
#include <vector>

namespace
{

// The test programs of a folder share one executable; each program runs it with the list
// of its own files (relative to tests/, comma-separated) and sees only their tests. Any
// filter given on the command line still applies within them. False when the list
// selects no test at all, which is a mistake in the list.
bool keepOnlyTestsOfFiles(const QString& list)
{
    QStringList ends;
    for (const QString& file : list.split(u',', Qt::SkipEmptyParts))
        ends << u'/' + file;
    std::string others;
    int kept = 0;
    const ::testing::UnitTest* unit = ::testing::UnitTest::GetInstance();
    for (int i = 0; i < unit->total_test_suite_count(); ++i) {
        const ::testing::TestSuite* suite = unit->GetTestSuite(i);
        for (int j = 0; j < suite->total_test_count(); ++j) {
            const ::testing::TestInfo* info = suite->GetTestInfo(j);
            const QString file = QDir::fromNativeSeparators(QString::fromUtf8(info->file()));
            if (std::any_of(ends.cbegin(), ends.cend(),
                    [&](const QString& end) { return file.endsWith(end); })) {
                ++kept;
                continue;
            }
            others += (others.empty() ? "" : ":") + std::string(suite->name()) + '.' + info->name();
        }
    }
    if (kept == 0)
        return false;
    if (!others.empty()) {
        std::string filter = GTEST_FLAG_GET(filter);
        filter += (filter.find('-') == std::string::npos ? "-" : ":") + others;
        GTEST_FLAG_SET(filter, filter);
    }
    return true;
}

// Holds the process, and the programs it starts, to `count` of the cores it may use: the
// encoders and decoders under test then start a thread or two each instead of one per core
// of the machine, which on a busy machine only wait on each other. Whatever asks the number
// of cores (Qt, FFmpeg, x264, x265) gets `count`. The cores follow from the process id, so
// that programs CTest starts one after another (which begin on the core of their parent)
// take different ones.
void keepToCores(int count)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (count <= 0 || sched_getaffinity(0, sizeof allowed, &allowed) != 0
        || CPU_COUNT(&allowed) <= count)
        return;
    std::vector<int> cores;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &allowed))
            cores.push_back(cpu);
    cpu_set_t kept;
    CPU_ZERO(&kept);
    const std::size_t first = std::size_t(getpid()) * std::size_t(count);
    for (std::size_t i = 0; i < std::size_t(count); ++i)
        CPU_SET(cores[(first + i) % cores.size()], &kept);
    sched_setaffinity(0, sizeof kept, &kept);
}

} // namespace

int main(int argc, char** argv)
{
    keepToCores(qEnvironmentVariableIntValue("VX_TEST_CORES"));
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/vx-test-XXXXXX"));
    if (!home.isValid())
        return 2;
    const QByteArray root = home.path().toUtf8();
    qputenv("HOME", root);
    qputenv("XDG_CONFIG_HOME", root + "/config");
    qputenv("XDG_DATA_HOME", root + "/data");
    qputenv("XDG_CACHE_HOME", root + "/cache");
    // QDir::tempPath() and QTemporaryFile follow TMPDIR, and so do the programs and tools
    // the test starts.
    if (!QDir().mkpath(home.filePath(QStringLiteral("tmp"))))
        return 2;
    qputenv("TMPDIR", root + "/tmp");
    // English unless the test is registered for another interface language.
    qputenv("LANGUAGE", qEnvironmentVariable("VX_TEST_LANGUAGE", QStringLiteral("en")).toUtf8());

    if (qEnvironmentVariable("VX_TEST_KIND") != QStringLiteral("x11"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    TestApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (const QString files = qEnvironmentVariable("VX_TEST_FILES");
        !files.isEmpty() && !keepOnlyTestsOfFiles(files)) {
        std::fprintf(stderr, "No test is defined in %s\n", qPrintable(files));
        return 2;
    }
    return RUN_ALL_TESTS();
}

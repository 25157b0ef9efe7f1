// Every test process gets its own home, XDG folders (configuration, data, cache and
// runtime) and temporary folder, so no test reads or writes the developer's settings and
// data, and a test sees only the files its own program wrote, whatever else runs on the
// machine at the same time.
#ifdef VX_TEST_WITHOUT_WIDGETS
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#else
#include <QApplication>
using TestApplication = QApplication;
#endif
#include "core/ProcessLocale.h"
#include "support/TestCores.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <sched.h>
#include <vector>

std::vector<int> testCores(
    const std::vector<int>& allowed, int count, const QProcessEnvironment& environment)
{
    if (count <= 0 || int(allowed.size()) <= count)
        return {};
    // CTEST_RESOURCE_GROUP_<g>_CORES lists a group's cores as "id:3,slots:1;id:5,slots:1".
    std::vector<int> handed;
    const int groups = environment.value(QStringLiteral("CTEST_RESOURCE_GROUP_COUNT")).toInt();
    for (int group = 0; group < groups; ++group) {
        const QString list
            = environment.value(QStringLiteral("CTEST_RESOURCE_GROUP_%1_CORES").arg(group));
        for (const QString& core : list.split(u';', Qt::SkipEmptyParts)) {
            for (const QString& field : core.split(u',')) {
                bool ok = false;
                const int id
                    = field.startsWith(QStringLiteral("id:")) ? field.mid(3).toInt(&ok) : -1;
                if (ok && id >= 0)
                    handed.push_back(id);
            }
        }
    }
    if (handed.empty()) {
        for (int i = 0; i < count; ++i)
            handed.push_back(i);
    }
    std::vector<int> cores;
    for (const int id : handed) {
        const int cpu = allowed[std::size_t(id) % allowed.size()];
        if (std::find(cores.begin(), cores.end(), cpu) == cores.end())
            cores.push_back(cpu);
    }
    return cores;
}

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

// Holds the process, and the programs it starts, to the cores testCores() picks.
void keepToCores(int count)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return;
    std::vector<int> cores;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &allowed))
            cores.push_back(cpu);
    const std::vector<int> kept = testCores(cores, count, QProcessEnvironment::systemEnvironment());
    if (kept.empty())
        return;
    cpu_set_t set;
    CPU_ZERO(&set);
    for (const int cpu : kept)
        CPU_SET(cpu, &set);
    sched_setaffinity(0, sizeof set, &set);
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
    // The runtime folder too: sockets and locks kept there are then the test's own. The
    // session's bus and sound server are named by their own variables, which stay. A test
    // that re-runs this program as a child to share a runtime folder with it names the
    // folder in VX_TEST_RUNTIME_DIR.
    const QString runtime
        = qEnvironmentVariable("VX_TEST_RUNTIME_DIR", home.filePath(QStringLiteral("run")));
    if (!QDir().mkpath(runtime)
        || !QFile::setPermissions(
            runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return 2;
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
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
    // The C library as the program sets it up: numbers in the C form in any region.
    useCNumbersInCLibrary();
    ::testing::InitGoogleTest(&argc, argv);
    if (const QString files = qEnvironmentVariable("VX_TEST_FILES");
        !files.isEmpty() && !keepOnlyTestsOfFiles(files)) {
        std::fprintf(stderr, "No test is defined in %s\n", qPrintable(files));
        return 2;
    }
    return RUN_ALL_TESTS();
}

// The stand-ins of libraries opened on first use: the first call through any of them opens
// the library and reaches the real function with every argument intact, whatever the
// thread; a library that cannot be opened is named in the log and its functions return
// their error values. The libraries marked for it open ahead of use in the warm-up, and
// each opening says whether the GUI thread had to wait for it. The libraries a library needs
// are opened one at a time before it; code that needs the marked libraries can wait for
// them without holding up the GUI thread.
#include "platform/lazy/LazyLibrary.h"

#include "platform/lazy/LazyFixture.h"
#include "platform/lazy/MissingFixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QThread>
#include <QTimer>
#include <QtGlobal>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <latch>
#include <link.h>
#include <string>
#include <thread>
#include <vector>

namespace
{

bool mapped(const char* file)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(QByteArray(file));
}

// Where a loaded file stands in the loader's list of objects, which it appends to as it
// maps them; -1 when it is not loaded.
int loadPosition(const char* file)
{
    struct Search {
        QByteArray name;
        int at = 0;
        int found = -1;
    } search{QFileInfo(QString::fromUtf8(file)).fileName().toUtf8()};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            if (s->found < 0 && info->dlpi_name && QByteArray(info->dlpi_name).endsWith(s->name))
                s->found = s->at;
            ++s->at;
            return 0;
        },
        &search);
    return search.found;
}

// Runs `firstCall` in a fresh process, where the library is not open yet, and checks that
// it was not mapped before the call and is afterwards.
void expectFirstCall(const std::function<bool()>& firstCall)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (mapped(VX_LAZY_FIXTURE_FILE) || lazy::isLoaded(VX_LAZY_FIXTURE_FILE)) {
                std::fputs("the library was open before the first call\n", stderr);
                std::_Exit(2);
            }
            const bool right = firstCall();
            if (!right)
                std::fputs("wrong result from the first call\n", stderr);
            const bool open = mapped(VX_LAZY_FIXTURE_FILE) && lazy::isLoaded(VX_LAZY_FIXTURE_FILE)
                && lazy_load_count() == 1;
            std::_Exit(right && open ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

const long weighedInts = 87654321;
const double weighedDoubles
    = 2 * (1 + 2 * 2 + 3 * 3 + 4 * 4 + 5 * 5 + 6 * 6 + 7 * 7 + 8 * 8 + 9 * 9);

TEST(LazyLibrary, FirstCallPassesRegisterAndStackArguments)
{
    expectFirstCall([] { return lazy_weigh_ints(1, 2, 3, 4, 5, 6, 7, 8) == weighedInts; });
}

TEST(LazyLibrary, FirstCallPassesFloatingPointArguments)
{
    expectFirstCall(
        [] { return lazy_weigh_doubles(2, 1, 2, 3, 4, 5, 6, 7, 8, 9) == weighedDoubles; });
}

TEST(LazyLibrary, FirstCallPassesVariadicArguments)
{
    expectFirstCall([] { return lazy_sum_variadic(3, 1.5, 2.5, 4.0) == 1.5 + 5.0 + 12.0; });
}

TEST(LazyLibrary, FirstCallReturnsRecordsThroughMemory)
{
    expectFirstCall([] {
        const LazyTriple t = lazy_triple(7);
        return t.a == 7 && t.b == 14 && t.c == 21 && lazy_triple(-1).c == -3;
    });
}

TEST(LazyLibrary, ThreadsCallingFirstAtOnceAllReachTheLibrary)
{
    expectFirstCall([] {
        constexpr int threads = 8;
        std::latch start(threads);
        std::vector<int> right(threads, 0);
        std::vector<std::thread> running;
        for (int t = 0; t < threads; ++t)
            running.emplace_back([&, t] {
                start.arrive_and_wait();
                bool ok = true;
                for (int n = 0; n < 1000; ++n) {
                    switch ((t + n) % 3) {
                    case 0:
                        ok &= lazy_weigh_ints(1, 2, 3, 4, 5, 6, 7, 8) == weighedInts;
                        break;
                    case 1:
                        ok &= lazy_weigh_doubles(2, 1, 2, 3, 4, 5, 6, 7, 8, 9) == weighedDoubles;
                        break;
                    default:
                        ok &= std::strcmp(lazy_greeting(), "hello from the real library") == 0;
                    }
                }
                right[t] = ok;
            });
        for (auto& thread : running)
            thread.join();
        return std::count(right.begin(), right.end(), 1) == threads;
    });
}

TEST(LazyLibrary, TheLibrariesALibraryNeedsAreOpenedBeforeIt)
{
    expectFirstCall([] {
        const bool right = std::strcmp(lazy_greeting(), "hello from the real library") == 0;
        // Opened together, the library would be mapped before the one it needs.
        const int base = loadPosition(VX_LAZY_FIXTURE_BASE_FILE);
        const int fixture = loadPosition(VX_LAZY_FIXTURE_FILE);
        if (base < 0 || fixture <= base)
            std::fprintf(stderr, "needed library at %d, library at %d\n", base, fixture);
        return right && base >= 0 && fixture > base;
    });
}

TEST(LazyLibrary, WaitingForTheMarkedLibrariesLeavesTheGuiThreadFree)
{
    expectFirstCall([] {
        int argc = 1;
        char name[] = "lazy_library_tests";
        char* argv[] = {name, nullptr};
        QCoreApplication app(argc, argv);
        QObject context;
        auto* gone = new QObject;
        int runs = 0;
        bool openWhenRun = false;
        bool onGuiThread = false;
        bool goneRan = false;
        lazy::whenWarm(&context, [&] {
            ++runs;
            openWhenRun = mapped(VX_LAZY_FIXTURE_FILE) && lazy::warm();
            onGuiThread = QThread::currentThread() == app.thread();
            app.quit();
        });
        lazy::whenWarm(gone, [&goneRan] { goneRan = true; });
        delete gone;
        const bool waited = runs == 0 && !lazy::isLoaded(VX_LAZY_FIXTURE_FILE);
        // Only a guard against a hang: the warm-up quits the loop long before.
        QTimer::singleShot(30000, &app, &QCoreApplication::quit);
        app.exec();
        // Once they are open, at once.
        bool atOnce = false;
        lazy::whenWarm(&context, [&atOnce] { atOnce = true; });
        lazy::finishWarmUp();
        if (!(waited && runs == 1 && openWhenRun && onGuiThread && !goneRan && atOnce))
            std::fprintf(stderr, "waited %d runs %d open %d gui %d gone %d at once %d\n", waited,
                runs, openWhenRun, onGuiThread, goneRan, atOnce);
        return waited && runs == 1 && openWhenRun && onGuiThread && !goneRan && atOnce;
    });
}

QString logged;
void keepMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    logged += message + QLatin1Char('\n');
}

TEST(LazyLibrary, WarmUpOpensTheMarkedLibrariesOnceAndLeavesTheOthers)
{
    expectFirstCall([] {
        // The missing library is not marked: opening it would log a failure.
        const int first = lazy::warmUp();
        const bool opened = mapped(VX_LAZY_FIXTURE_FILE) && lazy::failures().empty();
        const int second = lazy::warmUp();
        return first == 1 && opened && second == 0
            && lazy_weigh_ints(1, 2, 3, 4, 5, 6, 7, 8) == weighedInts;
    });
}

TEST(LazyLibrary, AnOpeningSaysWhetherTheGuiThreadWaitedForIt)
{
    // The application's thread, then a worker, each making the first call.
    for (const bool onGuiThread : {true, false}) {
        SCOPED_TRACE(onGuiThread ? "GUI thread" : "worker");
        expectFirstCall([onGuiThread] {
            int argc = 1;
            char name[] = "lazy_library_tests";
            char* argv[] = {name, nullptr};
            QCoreApplication app(argc, argv);
            qInstallMessageHandler(keepMessage);
            bool right = false;
            const auto call = [&right] {
                right = std::strcmp(lazy_greeting(), "hello from the real library") == 0;
            };
            if (onGuiThread)
                call();
            else
                std::thread(call).join();
            const auto openings = lazy::openings();
            const bool warned = logged.contains(QStringLiteral("on the GUI thread"))
                && logged.contains(QStringLiteral(VX_LAZY_FIXTURE_FILE));
            return right && openings.size() == 1 && openings[0].file == VX_LAZY_FIXTURE_FILE
                && openings[0].onGuiThread == onGuiThread && openings[0].milliseconds >= 0
                && warned == onGuiThread;
        });
    }
}

TEST(LazyLibrary, MissingLibraryIsNamedAndItsFunctionsReturnErrors)
{
    const auto previous = qInstallMessageHandler(keepMessage);
    const int opened = missing_open("/nowhere");
    void* object = missing_alloc();
    const MissingStatus status = missing_status();
    missing_release(object);
    qInstallMessageHandler(previous);

    EXPECT_LT(opened, 0);
    EXPECT_EQ(object, nullptr);
    EXPECT_NE(status.code, 0);
    EXPECT_EQ(status.message, nullptr);
    EXPECT_TRUE(logged.contains(QStringLiteral(VX_LAZY_MISSING_FILE))) << logged.toStdString();
    EXPECT_EQ(logged.count(QStringLiteral("Could not load")), 1) << logged.toStdString();

    const auto failures = lazy::failures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].file, VX_LAZY_MISSING_FILE);
    EXPECT_FALSE(failures[0].error.empty());
    EXPECT_FALSE(lazy::isLoaded(VX_LAZY_MISSING_FILE));
}

} // namespace

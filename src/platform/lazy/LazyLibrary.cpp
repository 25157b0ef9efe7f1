#include "platform/lazy/LazyLibrary.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QThread>
#include <atomic>
#include <chrono>
#include <dlfcn.h>
#include <thread>

namespace lazy
{
namespace
{

Q_LOGGING_CATEGORY(lcLibraries, "velmoratix.libraries", QtWarningMsg)

// What the functions of a library that could not be opened return. Both fill the two
// result registers: an error record such as {int code; int subcode; const char* message}
// reads as code -1 with no message, a number as -1, a pointer as null.
struct Result {
    long first;
    long second;
};

Result returnZero()
{
    return {0, 0};
}

Result returnMinusOne()
{
    return {-1, 0};
}

struct Waiter {
    QPointer<QObject> context;
    std::function<void()> ready;
};

struct Registry {
    std::mutex mutex;
    std::vector<Library*> libraries;
    std::vector<Failure> failures;
    std::vector<Opening> openings;
    // The warm-up's own thread, and who waits for it to end.
    std::thread warmUp;
    bool warmUpDone = false;
    std::vector<Waiter> waiters;

    ~Registry()
    {
        if (warmUp.joinable())
            warmUp.join();
    }
};

Registry& registry()
{
    static Registry r;
    return r;
}

void setSlot(void** slot, void* function)
{
    __atomic_store_n(slot, function, __ATOMIC_RELEASE);
}

void fail(Library& library, std::string error)
{
    qCritical("Could not load the library %s: %s", library.file, error.c_str());
    for (std::size_t i = 0; i < library.count; ++i) {
        const auto fallback = library.failsNegative[i] ? &returnMinusOne : &returnZero;
        setSlot(&library.table[i], reinterpret_cast<void*>(fallback));
    }
    const std::lock_guard lock(registry().mutex);
    registry().failures.push_back({library.file, std::move(error)});
}

bool onGuiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void openNow(Library& library)
{
    const auto started = std::chrono::steady_clock::now();
    // A library that fails on its own (one that leans on symbols its neighbours bring)
    // is left to the opening of the whole set below, which reports any real error. The
    // handles are kept: the library needs them for as long as the process runs.
    // Off the GUI thread each opening is followed by a pause: the lock is not handed on
    // to a thread waiting for it, and a loop that takes it again at once would keep the
    // others waiting for the whole set all the same.
    const bool pause = !onGuiThread();
    for (const char* const* first = library.opensFirst; first && *first; ++first) {
        if (!dlopen(*first, RTLD_LAZY | RTLD_LOCAL))
            qCDebug(
                lcLibraries, "Left %s to the opening of %s: %s", *first, library.file, dlerror());
        if (pause)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void* handle = dlopen(library.file, RTLD_LAZY | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        fail(library, why ? why : "unknown error");
        return;
    }
    // Look every symbol up before the table changes, so that it never mixes real
    // functions with fallbacks.
    std::vector<void*> functions(library.count);
    for (std::size_t i = 0; i < library.count; ++i) {
        functions[i] = dlsym(handle, library.names[i]);
        if (!functions[i]) {
            dlclose(handle);
            fail(library, std::string("it has no function ") + library.names[i]);
            return;
        }
    }
    for (std::size_t i = 0; i < library.count; ++i)
        setSlot(&library.table[i], functions[i]);
    const Opening opening{library.file, onGuiThread(),
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
            .count()};
    // Opening a library with everything it needs can take seconds on a busy machine: on
    // the GUI thread that is a click left waiting, which the warm-up is there to prevent.
    if (opening.onGuiThread)
        qCWarning(lcLibraries, "Opened %s on the GUI thread in %.0f ms", library.file,
            opening.milliseconds);
    else
        qCDebug(lcLibraries, "Opened %s in %.0f ms", library.file, opening.milliseconds);
    const std::lock_guard lock(registry().mutex);
    registry().openings.push_back(opening);
}

void open(Library& library)
{
    openNow(library);
    library.settled.store(true, std::memory_order_release);
}

std::vector<Library*> markedForWarmUp()
{
    std::vector<Library*> marked;
    const std::lock_guard lock(registry().mutex);
    for (Library* library : registry().libraries)
        if (library->warmUp)
            marked.push_back(library);
    return marked;
}

void callWaiters(std::vector<Waiter> waiters)
{
    for (Waiter& waiter : waiters)
        if (waiter.context)
            waiter.ready();
}

} // namespace

Library::Library(const char* file, const char* const* names, const bool* failsNegative,
    void** table, std::size_t count, bool warmUp, const char* const* opensFirst)
    : file(file)
    , names(names)
    , failsNegative(failsNegative)
    , table(table)
    , count(count)
    , warmUp(warmUp)
    , opensFirst(opensFirst)
{
    const std::lock_guard lock(registry().mutex);
    registry().libraries.push_back(this);
}

void* resolve(Library& library, unsigned index) noexcept
{
    std::call_once(library.opened, [&library] { open(library); });
    return __atomic_load_n(&library.table[index], __ATOMIC_ACQUIRE);
}

std::vector<Failure> failures()
{
    const std::lock_guard lock(registry().mutex);
    return registry().failures;
}

bool isLoaded(const std::string& file)
{
    const std::lock_guard lock(registry().mutex);
    for (const auto& opening : registry().openings)
        if (opening.file == file)
            return true;
    return false;
}

std::vector<Opening> openings()
{
    const std::lock_guard lock(registry().mutex);
    return registry().openings;
}

int warmUp() noexcept
{
    int opened = 0;
    for (Library* library : markedForWarmUp())
        std::call_once(library->opened, [library, &opened] {
            open(*library);
            ++opened;
        });
    return opened;
}

} // namespace lazy

namespace lazy
{

void startWarmUp()
{
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    if (r.warmUp.joinable() || r.warmUpDone)
        return;
    r.warmUp = std::thread([] {
        warmUp();
        std::vector<Waiter> waiters;
        {
            const std::lock_guard lock(registry().mutex);
            registry().warmUpDone = true;
            waiters.swap(registry().waiters);
        }
        // Whoever waits is told on the GUI thread; the application outlives this thread
        // (finishWarmUp() runs before it goes).
        if (!waiters.empty() && QCoreApplication::instance())
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [waiters = std::move(waiters)]() mutable { callWaiters(std::move(waiters)); },
                Qt::QueuedConnection);
    });
}

void finishWarmUp()
{
    std::thread running;
    {
        const std::lock_guard lock(registry().mutex);
        running.swap(registry().warmUp);
    }
    if (running.joinable())
        running.join();
}

bool warm() noexcept
{
    for (const Library* library : markedForWarmUp())
        if (!library->settled.load(std::memory_order_acquire))
            return false;
    return true;
}

void whenWarm(QObject* context, std::function<void()> ready)
{
    if (warm()) {
        ready();
        return;
    }
    {
        const std::lock_guard lock(registry().mutex);
        if (!registry().warmUpDone) {
            registry().waiters.push_back({context, std::move(ready)});
            ready = nullptr;
        }
    }
    // The warm-up ended between the two looks: the libraries are open.
    if (ready) {
        ready();
        return;
    }
    startWarmUp();
}

} // namespace lazy

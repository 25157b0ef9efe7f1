#include "platform/lazy/LazyLibrary.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QThread>
#include <atomic>
#include <chrono>
#include <dlfcn.h>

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

struct Registry {
    std::mutex mutex;
    std::vector<Library*> libraries;
    std::vector<Failure> failures;
    std::vector<Opening> openings;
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

void open(Library& library)
{
    const auto started = std::chrono::steady_clock::now();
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

} // namespace

Library::Library(const char* file, const char* const* names, const bool* failsNegative,
    void** table, std::size_t count, bool warmUp)
    : file(file)
    , names(names)
    , failsNegative(failsNegative)
    , table(table)
    , count(count)
    , warmUp(warmUp)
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
    std::vector<Library*> marked;
    {
        const std::lock_guard lock(registry().mutex);
        for (Library* library : registry().libraries)
            if (library->warmUp)
                marked.push_back(library);
    }
    int opened = 0;
    for (Library* library : marked)
        std::call_once(library->opened, [library, &opened] {
            open(*library);
            ++opened;
        });
    return opened;
}

} // namespace lazy

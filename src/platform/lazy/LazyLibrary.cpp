#include "platform/lazy/LazyLibrary.h"

#include <QtGlobal>
#include <atomic>
#include <dlfcn.h>

namespace lazy
{
namespace
{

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
    std::vector<Failure> failures;
    std::vector<std::string> loaded;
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

void open(Library& library)
{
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
    const std::lock_guard lock(registry().mutex);
    registry().loaded.emplace_back(library.file);
}

} // namespace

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
    for (const auto& f : registry().loaded)
        if (f == file)
            return true;
    return false;
}

} // namespace lazy

#pragma once

// Shared libraries that open on the program's first call into them instead of at start-up.
//
// The program links small stand-ins (made at build time by cmake/lazy/make_lazy_stub.py)
// in place of the libraries that start-up does not need. Their functions jump through a
// table; the first call through any of them opens the library once, for every thread, and
// fills the table with the real functions. If the library cannot be opened the error is
// logged, naming the library, and every function of it returns 0 (or -1 for the entry
// points whose callers look for a negative result), so that the feature reports its own
// failure instead of crashing.

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class QObject;

namespace lazy
{

// One library: filled in by the generated table file. Each registers itself as it is
// made, so that the libraries the program links stand-ins of can be opened ahead of use.
struct Library {
    Library(const char* file, const char* const* names, const bool* failsNegative, void** table,
        std::size_t count, bool warmUp = false, const char* const* opensFirst = nullptr);
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    const char* file; // what dlopen() is given: the SONAME, or a path
    const char* const* names;
    const bool* failsNegative;
    void** table;
    std::size_t count;
    // Opened by warmUp(): a library some click of the user reaches on the GUI thread.
    bool warmUp;
    // The libraries it needs, each after those it needs itself, ending in a null: opened
    // one at a time before it. The loader holds a lock while it opens a library and all
    // it brings along, and every thread being started waits for that lock; opened
    // together, a large set held it for a third of a second.
    const char* const* opensFirst;
    std::once_flag opened{};
    // Set once the library is open or has failed to open.
    std::atomic<bool> settled{false};
};

// Opens the library on the first call, then returns the function behind slot `index`.
void* resolve(Library& library, unsigned index) noexcept;

struct Failure {
    std::string file;
    std::string error;
};

// The libraries that could not be opened so far, with dlopen()'s or dlsym()'s reason.
std::vector<Failure> failures();

// Whether a library of that file name has been opened through its stand-in.
bool isLoaded(const std::string& file);

// How one library came to be opened: by which thread and how long the loader took.
struct Opening {
    std::string file;
    bool onGuiThread = false;
    double milliseconds = 0;
};

// Every library opened so far, in the order they were opened.
std::vector<Opening> openings();

// Opens, one after the other on the calling thread, every library marked for warming up
// that is not open yet: run on a worker once start-up is over, so that no click on the
// GUI thread waits for the loader. Returns how many it opened.
int warmUp() noexcept;

// Runs warmUp() on a thread of its own, once: later calls do nothing.
void startWarmUp();

// Waits for the thread of startWarmUp(), if it runs: before the program ends.
void finishWarmUp();

// Whether every library marked for warming up is open (or has failed to open).
bool warm() noexcept;

// Runs `ready` on the GUI thread as soon as every library marked for warming up is open:
// at once when they are, else once the warm-up (started now if it has not been) is over,
// so that the GUI thread never waits for the loader. Dropped if `context` is gone by then.
void whenWarm(QObject* context, std::function<void()> ready);

} // namespace lazy

#pragma once

#include <atomic>
#include <malloc.h>

// Freed memory at the top of a heap above this goes back to the system at once.
constexpr int kTrimThreshold = 128 * 1024;

// How the program's allocator is set up, before anything is allocated. The program and
// every benchmark call this, so that what is measured allocates as the program does.
//
// Large clipboard contents pass through buffers of many megabytes. By default the
// allocator serves such buffers from its heap once a first one has been freed, and what it
// took is kept resident after the copy has been handled; a fixed threshold gives every
// large buffer back to the system when it is freed. Work that runs per picture (export,
// preview, GIF) therefore keeps its large buffers instead of allocating them per picture:
// each fresh one costs a page fault for every 4 KiB it touches.
inline void setUpAllocator()
{
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
    // A fixed mmap threshold also fixes the trim threshold, at the allocator's own default.
    mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
}

// While one of these lives, freed memory up to `kept` bytes stays at the top of the heaps
// instead of going back to the system at once: for work that allocates and frees buffers
// of a few hundred KiB at every picture, each of which would otherwise come back as fresh
// pages, a page fault and a cleared page for every 4 KiB. The last one to end restores the
// threshold and gives back what is left over, so an idle program holds no more than before.
class HeapKept
{
public:
    explicit HeapKept(int kept)
    {
        if (holders_.fetch_add(1) == 0)
            mallopt(M_TRIM_THRESHOLD, kept);
    }
    ~HeapKept()
    {
        if (holders_.fetch_sub(1) == 1) {
            mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
            malloc_trim(0);
        }
    }
    HeapKept(const HeapKept&) = delete;
    HeapKept& operator=(const HeapKept&) = delete;

private:
    static inline std::atomic<int> holders_{0};
};

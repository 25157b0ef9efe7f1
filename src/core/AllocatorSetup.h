#pragma once

#include <malloc.h>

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
}

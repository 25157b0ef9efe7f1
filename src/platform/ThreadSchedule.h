#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// How the threads of this process are scheduled and what they cost, for work that must
// keep time (the grabs of a screen recording) beside work that only has to keep up (its
// encoder).

// The time the calling thread has spent on a processor and waiting in the run queue for
// one, since it began; zeros where the system does not tell.
struct ThreadTimes {
    int64_t runningNs = 0;
    int64_t waitingNs = 0;
};
ThreadTimes currentThreadTimes();

// The kernel's ids of this process's threads, and of the calling one.
std::vector<int> processThreads();
int currentThreadId();

// Whether thread `tid` runs as batch work: it keeps its share of the processors, but its
// wake-ups never preempt the thread that is running.
bool isBatchThread(int tid);

// Asks that the calling thread, an ordinary one, be given turns on a processor of at most
// `sliceNs`: the scheduler then lets it run sooner when it wakes, for short work that must
// keep time. Threads it starts afterwards take them too. False where the system cannot;
// the thread then runs as before.
bool setShortTurns(int64_t sliceNs);
// The length of the calling thread's turns on a processor; 0 where the system does not
// tell.
int64_t turnLength();

// The nice level of thread `tid` of this process (the calling thread when 0): 0 for
// ordinary work, below 0 for work that goes first.
int threadNiceLevel(int tid = 0);
// Raises the calling thread above ordinary work, to nice level `level` (below 0), for work
// that must keep time beside busy programs; threads it starts afterwards take the level
// too. Where the process may not raise it itself, the desktop's RealtimeKit service is
// asked. Returns the level the thread had, to be given back with restoreThreadNiceLevel,
// or nothing where neither way could; the thread then runs as before.
std::optional<int> raiseThreadPriority(int level);
// Gives the calling thread nice level `level` again, at or above the one it has now; a
// thread may always lower its own priority.
void restoreThreadNiceLevel(int level);

// While one lives, the calling thread runs as batch work, and so does every thread it
// starts, for good: the threads an encoder starts as it opens, say. The calling thread
// gets its own way of running back at the end of the scope.
class BatchThreadScope
{
public:
    BatchThreadScope();
    ~BatchThreadScope();
    BatchThreadScope(const BatchThreadScope&) = delete;
    BatchThreadScope& operator=(const BatchThreadScope&) = delete;

private:
    int policy_ = -1;
};

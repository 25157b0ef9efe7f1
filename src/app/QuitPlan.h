#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class AppServices;
class QWidget;

// How the program ends once its event loop has ended, in this order (ARCHITECTURE.md,
// "Stopping"):
// 1. What the user asked to keep and is still on its way is finished: a picture being
//    saved, copied or compressed (KeptWork), a meeting being stopped. The event loop keeps
//    turning for their hand-overs, and a small "Saving…" window says why the program is
//    still there once it takes long. Only work that has made no progress for a while,
//    measured on the threads doing it (no byte read or written, no piece of a file flushed
//    to its disk, no processor time used by them: a write stalled in the kernel), is given
//    up, and named on stderr. A quit asked
//    for again meanwhile says what is still being kept.
// 2. The windows and the tray go; the jobs of the global pool, called off as the loop
//    ended, are waited for a bounded time. Readers that may stall do not run there.
// 3. The stores save what they hold, waited for a bounded time; then the services end.
//    When something was given up, a pool job or a store's save did not end, the process
//    ends around what is left, its profile's lock let go by hand first.
// 4. The place of the running program is given up and a relaunch that a language change
//    asked for starts, whichever road the end took.
// A display that goes away runs step 1 without windows, then saves the stores and ends.
namespace QuitPlan
{
// How far kept work has got: the bytes its threads had read and written, the processor
// time they used (each only grows while the same threads do the work), the steps they
// reported that neither shows (a file's pieces reaching the disk while a flush waits), and
// which threads those are.
struct Progress {
    qint64 storageBytes = 0;
    qint64 cpuMs = 0;
    qint64 steps = 0;
    QList<int> threads;
};
// The progress of the threads with these kernel ids, read from /proc/self/task.
Progress threadsProgress(const QList<int>& threads);
// The progress of the threads doing kept work now (KeptWork::Working).
Progress keptWorkProgress();

struct Waiting {
    // Whether kept work is still on its way.
    std::function<bool()> busy;
    // What it is, for the message when it is given up.
    std::function<QStringList()> names;
    std::function<Progress()> progress = keptWorkProgress;
    // Whether the work still on its way ends within bounds of its own (a meeting's stop,
    // each step of which has its time limit): then it is not taken for stalled.
    std::function<bool()> endsByItself = [] { return false; };
    // Without progress for this long, the work is taken for stalled.
    int stallMs = 10000;
    // Shown once waiting takes this long.
    int showSavingAfterMs = 500;
    // Whether windows may be shown (not once the display has gone).
    bool display = true;
};
// Step 1: turns the event loop until `waiting.busy()` is false (true) or the work has
// stalled (false, named on stderr).
bool finishKeptWork(const Waiting& waiting);
// What a quit asked for (SIGTERM, the tray's Quit) does: ends the event loop, or, once it
// has ended and kept work is still on its way, says what is still being kept (stderr, and
// the "Saving…" window where one can show).
void requestQuit();
// The kept work of the program's services: KeptWork's holds and a meeting being stopped.
Waiting keptWorkOf(AppServices& services);

// The window that says the program is saving before it ends; made hidden.
QWidget* makeSavingWindow();
} // namespace QuitPlan

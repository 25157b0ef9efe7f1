#pragma once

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
//    still there once it takes long. Only work that has made no progress for a while (no
//    byte read or written, no processor time used by the process: a write stalled in the
//    kernel) is given up, and named on stderr.
// 2. The windows and the tray go; the jobs of the global pool, called off as the loop
//    ended, are waited for a bounded time. Readers that may stall do not run there.
// 3. The services end, the stores saving what they hold; when something was given up or a
//    pool job did not end, the stores are saved without waiting on anything stalled and
//    the process ends around what is left.
// 4. The place of the running program is given up and a relaunch that a language change
//    asked for starts, whichever road the end took.
namespace QuitPlan
{
// How far the process has got: the bytes it had read from and written to storage, and
// the processor time it used. Both only grow.
struct Progress {
    qint64 storageBytes = 0;
    qint64 cpuMs = 0;
};
Progress processProgress();

struct Waiting {
    // Whether kept work is still on its way.
    std::function<bool()> busy;
    // What it is, for the message when it is given up.
    std::function<QStringList()> names;
    std::function<Progress()> progress = processProgress;
    // Without progress for this long, the work is taken for stalled.
    int stallMs = 10000;
    // Shown once waiting takes this long.
    int showSavingAfterMs = 500;
};
// Step 1: turns the event loop until `waiting.busy()` is false (true) or the work has
// stalled (false, named on stderr).
bool finishKeptWork(const Waiting& waiting);
// The kept work of the program's services: KeptWork's holds and a meeting being stopped.
Waiting keptWorkOf(AppServices& services);

// The window that says the program is saving before it ends; made hidden.
QWidget* makeSavingWindow();
} // namespace QuitPlan

#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

// Work the user asked to keep that is still on its way: a picture being saved, a copy
// going into the history, a picture compressed into the pictures folder. Each holds a
// KeptWork::Hold from the moment it is accepted to its last step, its hand-over on the GUI
// thread included; the quit keeps the program going until every hold is let go (see
// QuitPlan). A hold is let go when its last copy goes, on whichever thread. Any thread.
namespace KeptWork
{
using Hold = std::shared_ptr<const void>;

// `what` names the work for the one who must hear it was given up ("saving <file>");
// `shown`, in the interface language, for the user who asks at a quit what is still kept.
Hold hold(const QString& what, const QString& shown = {});
// What is still held, oldest first.
QStringList pending();
// The interface texts of what is still held that has one, oldest first.
QStringList pendingShown();
bool isPending();

// Marks the calling thread as doing kept work while it lives (the drawing, encoding and
// writing of a picture being saved): a quit measures the progress of kept work on these
// threads alone, never on what the rest of the program does.
class Working
{
public:
    Working();
    ~Working();
    Working(const Working&) = delete;
    Working& operator=(const Working&) = delete;

private:
    int tid_;
};
// The kernel ids of the threads doing kept work now, a thread once for each mark.
QList<int> workingThreads();
// Tells that the kept work on the calling thread got on by a step its own reads and writes
// do not show: a piece of a file that reached the disk while the thread waited for it.
// Counts nothing on a thread that does no kept work.
void stepDone();
// How many such steps kept work has made so far.
qint64 stepsDone();
} // namespace KeptWork

#pragma once

#include <QEvent>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// A generous wait for what is slow on a loaded machine: a process starting, a bus answering.
constexpr int kSlowMs = 30000;

// Spins the event loop until `done` holds or `timeoutMs` passes; returns `done()`.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000);

// Lets every job on the global thread pool end and hands their results over, round after
// round, until no job is left: whatever background work was started has then happened.
void finishBackgroundJobs();

// Runs xdotool with the arguments and waits for it; true when it succeeded.
bool xdotool(const QStringList& arguments);

// Runs xclip with the arguments and `input`, waiting for it while the event loop runs (this
// process may be the one serving the selection it reads); its output, nothing when it did
// not end. xclip that takes a selection serves it in the background until another owner
// takes it; this returns once the selection reads back as `input`.
std::optional<QByteArray> xclip(const QStringList& arguments, const QByteArray& input = {});
// What the PRIMARY selection holds, as a program that pastes from it reads it.
QByteArray primarySelectionText();

// Saves `image` at `path` in the format its suffix names (at full quality), with an Exif
// block naming `orientation` written by exiftool, so that the fixture owes nothing to the
// program's own Exif writing; true when both succeeded.
bool saveWithOrientation(const QImage& image, const QString& path, int orientation);

// The private home of this test process (HOME and the XDG folders point into it).
QString testHome();

// A picture of the whole X screen taken once the screen has stopped changing: two
// pictures in a row are the same, so no animation is still running. Kept at `path`; after
// `timeoutMs` the last picture is returned as it is.
QImage stillScreenshot(const QString& path, int timeoutMs = 5000);

// Counts the events of one type that reach `watched` from its installation on.
class EventCount : public QObject
{
public:
    EventCount(QObject* watched, QEvent::Type type)
        : type_(type)
    {
        watched->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == type_ ? 1 : 0;
        return false;
    }

private:
    QEvent::Type type_;
};

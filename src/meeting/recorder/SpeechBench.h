#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// A developer's check of the speech engines: one audio file transcribed by every engine
// configuration that serves the locale, one after the other, one log line each with the
// complete text. Changes nothing else.
namespace SpeechBench
{
// The lines, in order; takes as long as the recognition (run it off the GUI thread).
QStringList lines(const QString& path, const QString& locale);

// Runs lines() on a worker and hands each line to `log` on the GUI thread, unless
// `context` (an object of the GUI thread) is gone by then.
void run(const QString& path, const QString& locale, QObject* context,
    std::function<void(const QString&)> log);

// The argument of the debug command after "bench=": a file path and an optional locale,
// split at "|" with empty pieces dropped. Nothing without a path.
struct Request {
    QString path;
    QString locale;
};
std::optional<Request> parseRequest(const QString& argument);
} // namespace SpeechBench

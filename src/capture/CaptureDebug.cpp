#include "capture/CaptureDebug.h"

#include "capture/CaptureCoordinator.h"
#include "core/AtomicFile.h"
#include "core/BackgroundJob.h"
#include "core/DebugInterpreter.h"
#include "core/DebugLog.h"

#include <QImage>

namespace CaptureDebug
{

void addCommands(DebugInterpreter& commands, CaptureCoordinator& capture,
    std::function<void()> showBar, QObject* context)
{
    commands.add(QStringLiteral("capturebar"), [showBar](const QString&) {
        if (showBar)
            showBar();
    });
    commands.add(QStringLiteral("capreq"),
        [](const QString&) { CaptureCoordinator::ensureScreenCaptureAccess(); });
    commands.add(
        QStringLiteral("fullshot"), [&capture](const QString&) { capture.captureFullScreen(); });
    commands.add(
        QStringLiteral("recfull"), [&capture](const QString&) { capture.toggleRecording(false); });
    commands.add(
        QStringLiteral("recstop"), [&capture](const QString&) { capture.stopRecordingTask(); });
    commands.add(QStringLiteral("editor"), [&capture](const QString& path) {
        if (!path.isEmpty())
            capture.openImage(path);
    });
    // So that scripts can check a capture pixel for pixel.
    commands.add(QStringLiteral("lastcapture"), [&capture, context](const QString& path) {
        const auto& handOff = capture.lastHandOff();
        if (path.isEmpty() || !handOff)
            return;
        const QImage image = handOff->image;
        BackgroundJob<bool>::run(
            context,
            [path, image](JobControl&) {
                return AtomicFile::write(
                    path, [&image](QIODevice& out) { return image.save(&out, "PNG"); });
            },
            [path](bool written) {
                if (written)
                    debugLog(QStringLiteral("lastcapture -> %1").arg(path));
            });
    });
}

} // namespace CaptureDebug

#pragma once

#include "core/BackgroundJob.h"
#include "media/MovieExport.h"
#include "video/ExportChoices.h"
#include "video/VideoEdit.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QThreadPool;

class VideoDoc;

// Exports a document's edit to a file: the kept pieces at their speeds, the per-frame
// effects when there are any, the edited sound and music; then, by the choices, a smaller
// HEVC copy or a GIF. The work runs on a pool thread from a snapshot of the document;
// failures become the document's message. Main thread.
class VideoExport : public QObject
{
    Q_OBJECT

public:
    // What a finished export did with its destination.
    struct Outcome {
        bool ok = false;
        // The message for the document: why it failed, or a note on how it succeeded.
        QString message;
    };
    using Done = std::function<void(bool ok)>;
    using Progress = std::function<void(double)>;

    explicit VideoExport(VideoDoc& doc, QThreadPool* pool = nullptr, QObject* parent = nullptr);
    ~VideoExport() override;

    bool exporting() const { return exporting_; }
    double progress() const { return progress_; }

    // Starts an export of the document as it is now. False, with nothing changed, while
    // another one runs, and false with the problem as the document's message when the edit
    // leaves nothing to export; otherwise `done` gets whether the file is at `destination`.
    bool start(const QString& destination, ExportFormat format, Done done);
    // Waits for a running export and delivers its result now.
    void finish();
    // Calls a running export off: its part files are removed and nobody hears of it.
    // Waits at most `waitMs` for its thread; false when it still runs after that.
    bool cancel(int waitMs);
    // How long a quit waits for a cancelled export's thread.
    static constexpr int kQuitWaitMs = 5000;
    // For the debug channel: the exports started from now on are cut into `sections`
    // sections when above 0, and wait at the start of `step` ("pictures", "join", "index",
    // "gif" or "compress") until they are called off.
    void holdAt(const QString& step, int sections);

    // The movie the document's edit makes in `format`, rendered by an FrameRenderer of its own.
    static MovieExportSpec movieSpec(const VideoDoc& doc, ExportFormat format);
    // A GIF's pictures a second; its pictures fit in a square of kGifMaxSide.
    static constexpr double kGifFps = 12;
    static constexpr int kGifMaxSide = 800;
    // The size of the pictures written for a movie of `picture` pixels.
    static QSize writtenSize(QSize picture, ExportFormat format, ExportSize size);
    // Has `spec` draw `edit` on its pictures, by an FrameRenderer of its own; nothing when
    // the edit leaves every picture as it is.
    static void applyEdit(MovieExportSpec& spec, const VideoEdit& edit);
    // The whole export with its second phase, on the calling thread. The first phase
    // goes to a private temporary file when a second one follows; that file is removed
    // whatever happens. `stopped`, asked as the work goes, ends it early as cancelled.
    // `spec.entering` is also told of the second phase: "gif" or "compress".
    static Outcome run(const MovieExportSpec& spec, ExportFormat format, ExportQuality quality,
        const QString& destination, const Progress& progress,
        const std::function<bool()>& stopped = {});

    // The message for a failed export: the reason in the interface language, never the
    // encoder's or the system's own English.
    static QString failureMessage(const MovieExportFailure& failure);

signals:
    void changed();

private:
    VideoDoc& doc_;
    QThreadPool* pool_;
    BackgroundJob<Outcome> job_;
    bool exporting_ = false;
    double progress_ = 0;
    QString heldStep_;
    int sections_ = 0;
};

#pragma once

#include "core/BackgroundJob.h"
#include "core/MainQueue.h"
#include "core/SnapshotHistory.h"
#include "media/Backdrop.h"
#include "video/ClickEvent.h"
#include "video/ExportChoices.h"
#include "video/FrameRenderer.h"
#include "video/MediaPlayer.h"
#include "video/MusicSource.h"
#include "video/Segment.h"
#include "video/TimeMap.h"
#include "video/VideoEdit.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QThreadPool>
#include <QUuid>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The document of one video editor window: trim range, segments, backdrop, speed, sound
// levels, music and export choices, the preview it drives and the undo history. Views read its
// fields and change the edit only through its setters and operations; the setters of the edit's
// fields rebuild the time map, refresh the paused preview and arm the undo commit. What an
// operation has to tell the user and the side panel it brings forward are announced, for the window
// to show. Main thread only.
class VideoDoc : public QObject
{
    Q_OBJECT

public:
    enum class SidePanel { item, backdrop, audio, speed, exportChoices };

    // One state of the undo history. The music, the export choices, the selection and
    // the inspector are deliberately not part of it.
    struct Snapshot {
        std::vector<Segment> segments;
        double start = 0;
        double end = 0;
        Backdrop backdrop;
        double globalRate = 1;
        double volume = 1;
        bool muted = false;

        bool operator==(const Snapshot&) const = default;
    };

    static constexpr double kMinLength = 0.2;
    static constexpr int kCommitDelayMs = 350;
    static constexpr int kHistoryLimit = 100;

    VideoDoc(QString path, std::unique_ptr<MediaPlayer> player, MainQueue& queue,
        QObject* parent = nullptr);
    // The preview player of a movie that finished opening after the document was made, in
    // place of the one it had; it shows where the playhead is.
    void setPlayer(std::unique_ptr<MediaPlayer> player);
    ~VideoDoc() override;

    // The reads of the file and of the music: called off when the document goes or the
    // program quits, since nobody waits for their pictures and peaks then.
    JobSet& loading() { return loading_; }

    // What loading found out about the file. `startHistory()` then records the loaded
    // state as the first one of the undo history; before that nothing is undoable.
    void setDuration(double seconds);
    void setHasAudio(bool hasAudio)
    {
        hasAudio_ = hasAudio;
        emit changed();
    }
    void setPixelSize(QSize size)
    {
        pixelSize_ = size;
        emit changed();
    }
    void setClicks(std::vector<ClickEvent> clicks)
    {
        clicks_ = std::move(clicks);
        emit changed();
    }
    void startHistory();
    // The timeline's strip of pictures, in time order, and the sound's peaks in 0…1.
    void setThumbs(std::vector<QImage> thumbs)
    {
        thumbs_ = std::move(thumbs);
        emit changed();
    }
    void setWave(std::vector<float> wave)
    {
        wave_ = std::move(wave);
        emit changed();
    }

    const QString& path() const { return path_; }
    MainQueue& queue() const { return queue_; }
    double duration() const { return duration_; }
    double start() const { return start_; }
    double end() const { return end_; }
    double current() const { return current_; }
    bool playing() const { return playing_; }
    bool muted() const { return muted_; }
    double volume() const { return volume_; }
    bool hasAudio() const { return hasAudio_; }
    // Whether loading has told what the file holds (startHistory() has run): until then
    // hasAudio() says nothing about the movie.
    bool opened() const { return opened_; }
    QSize pixelSize() const { return pixelSize_; }
    const std::vector<QImage>& thumbs() const { return thumbs_; }
    const std::vector<float>& wave() const { return wave_; }
    const std::vector<Segment>& segments() const { return segments_; }
    std::optional<QUuid> selectedID() const { return selectedID_; }
    const Backdrop& backdrop() const { return backdrop_; }
    double globalRate() const { return globalRate_; }
    const std::vector<ClickEvent>& clicks() const { return clicks_; }
    const std::optional<QString>& musicPath() const { return musicPath_; }
    double musicDuration() const { return musicDuration_; }
    double musicVolume() const { return musicVolume_; }
    double fadeIn() const { return fadeIn_; }
    double fadeOut() const { return fadeOut_; }
    ExportFormat format() const { return format_; }
    ExportSize exportSize() const { return exportSize_; }
    ExportQuality quality() const { return quality_; }
    bool canUndo() const { return history_.canUndo(); }
    bool canRedo() const { return history_.canRedo(); }
    const TimeMap& map() const { return map_; }
    // The edit the frame renderer draws now.
    const VideoEdit& edit() const { return edit_; }
    // The preview's renderer, holding a copy of that edit; frame threads keep it alive.
    const std::shared_ptr<FrameRenderer>& fx() const { return fx_; }

    // Assigning the edit's fields; each one applies the edit.
    void assignStart(double seconds);
    void assignEnd(double seconds);
    void assignSegments(std::vector<Segment> segments);
    void setBackdrop(const Backdrop& backdrop);
    void setGlobalRate(double rate);
    void setMuted(bool muted);
    void setVolume(double volume);
    void setSelectedID(std::optional<QUuid> id);
    // Not part of the undo history.
    void setMusicVolume(double volume);
    void setFades(double fadeIn, double fadeOut);
    void setFormat(ExportFormat format)
    {
        format_ = format;
        emit changed();
    }
    void setExportSize(ExportSize size)
    {
        exportSize_ = size;
        emit changed();
    }
    void setQuality(ExportQuality quality)
    {
        quality_ = quality;
        emit changed();
    }
    // A music file that has been opened, with its player.
    void setMusicTrack(QString path, double duration, std::unique_ptr<MediaPlayer> player);
    // Where setMusic() gets players and loads files; `pool` null is the global pool.
    void setMusicSource(std::shared_ptr<MusicSource> source, QThreadPool* pool = nullptr);
    // Sets the music at once and loads its length and peaks in the background; a load
    // that finishes after the music was changed or removed is dropped.
    void setMusic(const QString& path);
    const std::vector<float>& musicWave() const { return musicWave_; }
    MediaPlayer* musicPlayer() const { return musicPlayer_.get(); }
    void removeMusic();

    void applyVolume();
    Snapshot snapshot() const;
    // Closes the open undo step now rather than after the pause.
    void commit();
    // A pointer gesture holds the undo commit back until it ends, so that a drag makes
    // one undo step however long the pointer rests on the way.
    void beginGesture();
    void endGesture();
    void undo();
    void redo();

    void togglePlay();
    void pause();
    // Moves the playhead exactly, within 0…duration.
    void seek(double seconds);
    // The fade envelope of the music at an output time, 0…1.
    double musicGain(double outputSeconds) const;
    // Tells the user what an operation did or found: "Undone", "Saved demo.mp4 · 2 MB".
    void report(const QString& message) { emit reported(message, false); }
    // A message of something that failed or was refused.
    void reportFailure(const QString& message) { emit reported(message, true); }

    bool showsRawFrame() const;
    std::optional<Segment> selectedSegment() const;
    bool isTrimmed() const;
    // Saving would give a file that differs from the source.
    bool hasEdits() const;
    // Why an export could not produce anything, or nothing when it can.
    std::optional<QString> exportProblem() const;
    void revertAll();

    // Trimming; the range never gets shorter than kMinLength nor leaves 0…duration.
    void setStart(double seconds);
    void setEnd(double seconds);
    void setStartHere();
    void setEndHere();
    // The free room of `lane` around `t`, leaving out one segment: from the end of the
    // segment before to the start of the one after.
    std::pair<double, double> freeSlot(std::optional<QUuid> leaveOut, int lane, double t) const;
    // Places a segment of `kind` at `t`, or selects the one of that kind already there.
    std::optional<Segment> addSegment(
        SegmentKind kind, double t, std::optional<double> length = {});
    void moveSegment(const QUuid& id, double start, double end);
    void setRect(const QRectF& rect);
    void setZoomScale(double scale);
    void setZoomCenter(const QPointF& center);
    void setRate(double rate);
    void setBlurStyle(int style);
    void setText(const QString& text);
    void setTitleStyle(int style);
    void setTitlePos(int pos);
    void setTitleSize(double size);
    void setDemoTitle();
    void setDemoRate();
    void deleteSelected();
    // Replaces every zoom with zooms made from the click log, one per burst of clicks.
    void autoZoomFromClicks(bool silent);

signals:
    // Any field a view shows has changed.
    void changed();
    // The file turned out to hold no picture that can be edited; `message` says why, in
    // the interface language.
    void unreadable(const QString& message);
    void reported(const QString& message, bool failure);
    // An operation whose result shows on that page of the side panel: selecting a segment
    // brings its settings, adding music the sound page.
    void panelWanted(VideoDoc::SidePanel panel);

private:
    void applyEdits();
    void scheduleRefresh();
    void scheduleCommit();
    void restore(const Snapshot& step);
    void onTick(double seconds);
    void syncMusic(double sourceSeconds, bool restart);
    // Changes the selected segment, if any, and assigns the list.
    template <typename Change> void changeSelected(Change change);

    QString path_;
    std::unique_ptr<MediaPlayer> player_;
    MainQueue& queue_;
    VideoEdit edit_;
    std::shared_ptr<FrameRenderer> fx_ = std::make_shared<FrameRenderer>();
    double duration_ = 0;
    double start_ = 0;
    double end_ = 0;
    double current_ = 0;
    bool playing_ = false;
    bool muted_ = false;
    double volume_ = 1;
    bool hasAudio_ = false;
    bool opened_ = false;
    QSize pixelSize_;
    std::vector<QImage> thumbs_;
    std::vector<float> wave_;
    std::vector<Segment> segments_;
    std::optional<QUuid> selectedID_;
    Backdrop backdrop_;
    double globalRate_ = 1;
    std::optional<QString> musicPath_;
    double musicDuration_ = 0;
    double musicVolume_ = 0.5;
    double fadeIn_ = 0.5;
    double fadeOut_ = 1.0;
    std::unique_ptr<MediaPlayer> musicPlayer_;
    std::vector<float> musicWave_;
    std::shared_ptr<MusicSource> musicSource_;
    QThreadPool* musicPool_ = nullptr;
    // Counts the music set; a load carries the count of its own setting.
    quint64 musicLoads_ = 0;
    std::vector<ClickEvent> clicks_;
    ExportFormat format_ = ExportFormat::mp4;
    ExportSize exportSize_ = ExportSize::original;
    ExportQuality quality_ = ExportQuality::original;
    TimeMap map_{{}, 0, 0, 1};
    bool refreshPending_ = false;
    // Changes within kCommitDelayMs of each other, or within a pointer gesture, are one
    // step; the timer closes the step once the pause has passed.
    SnapshotHistory<Snapshot> history_{kHistoryLimit, kCommitDelayMs};
    WorkItem commitWork_;
    bool restoring_ = false;
    JobSet loading_;
};

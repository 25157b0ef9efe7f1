#pragma once

#include "video/PreviewPlayer.h"

#include <QWidget>
#include <functional>
#include <memory>

class MainQueue;
class QKeyEvent;
class QLabel;

class PreviewAudio;
class PreviewPlayer;
class VideoStage;
class VideoToolbar;
class VideoDoc;
class VideoEditorSession;
class VideoEditorView;
class VideoExport;
class VideoSaving;
class WindowEventWatch;

// One editor window of a video file: its document with the preview player and sound,
// export and saving, and the editor's view. It owns all of them; closing the window
// stops playback and deletes the lot, so work that finishes later finds nothing to
// deliver to. The movie is opened off the GUI thread: the window shows at once that it is
// opening it, and gets its player once the file answers (movieOpened()). While the window is active
// its keys go first to a focused text field, then to the editor's shortcuts.
class VideoEditorWindow : public QWidget
{
    Q_OBJECT

public:
    static constexpr QSize kLargest{1320, 900};
    static constexpr QSize kSmallest{1100, 680};

    struct Options {
        // Where the click logs of recordings are kept.
        QString dataFolder;
        // Sound through the default device; tests run without one.
        bool soundDevice = true;
        // Asks for a music file; nothing when cancelled. Empty: a file dialog.
        std::function<std::optional<QString>()> chooseMusic;
        // Told after a video was written, for the list of recent captures.
        std::function<void()> refreshRecent = {};
        // Shows why a file cannot be edited; the window then closes itself.
        std::function<void(const QString&)> showProblem = {};
    };

    VideoEditorWindow(const QString& path, MainQueue& queue, Options options);
    ~VideoEditorWindow() override;

    // The content size for a screen whose free area is `available`: 94 % of it, at most
    // 1320 × 900.
    static QSizeF contentSizeFor(QSizeF available);

    VideoDoc& doc() const { return *doc_; }
    // What this window shows of the document: timeline zoom, inspector.
    VideoEditorSession& session() const { return *session_; }
    VideoExport& exporter() const { return *exporter_; }
    VideoSaving& saving() const { return *saving_; }
    VideoEditorView& view() const { return *view_; }
    VideoToolbar& toolbar() const { return *toolbar_; }
    VideoStage& stage() const { return *stage_; }
    // Null until the movie has opened, and when the file has no picture that can be decoded.
    PreviewPlayer* player() const { return player_; }
    // Whether the movie's file is still being opened.
    bool opening() const { return static_cast<bool>(callOffOpening_); }

    // The editor's own keys, as the window's key monitor sees them: true when the key
    // was used, false when it goes on to the focused widget.
    bool handleKey(QKeyEvent* event);

signals:
    // The window is closing; the document is still there for the last time.
    void closing();
    // The movie's file has opened: player() is set when it has pictures, and its length
    // and pictures are being read.
    void movieOpened();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void cleanup();
    void startOpening(const QString& path, MainQueue& queue, const QString& dataFolder);
    void opened(PreviewPlayer::Source source, MainQueue& queue, const QString& dataFolder);

    std::unique_ptr<PreviewAudio> audio_;
    PreviewPlayer* player_ = nullptr;
    std::unique_ptr<VideoDoc> doc_;
    VideoEditorSession* session_ = nullptr;
    std::unique_ptr<VideoExport> exporter_;
    std::unique_ptr<VideoSaving> saving_;
    VideoToolbar* toolbar_;
    VideoStage* stage_;
    VideoEditorView* view_;
    WindowEventWatch* keys_ = nullptr;
    // Shown while the movie opens.
    QLabel* openingNote_ = nullptr;
    // Calls the opening off; empty once it ended.
    std::function<void()> callOffOpening_;
};

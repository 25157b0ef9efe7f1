#pragma once

#include "capture/AreaSelector.h"
#include "capture/DisplayScreenshots.h"
#include "capture/QuickAction.h"
#include "clipboard/OcrHelperProcess.h"

#include <QImage>
#include <QObject>
#include <QStringList>
#include <QTemporaryFile>
#include <functional>
#include <memory>
#include <optional>

class Notifier;
class Pasteboard;
struct ClipItem;
class QScreen;
class QWidget;
class TextResultView;

// Every screenshot and text capture runs through here, from the request to the hand-over:
// the screenshots taken before anything is shown, the area selection, the crop, then the
// image editor, or the text recogniser with the clipboard and the text window. It also
// keeps the list of recent capture files. Main thread only.
class CaptureCoordinator : public QObject
{
    Q_OBJECT

public:
    // The image editor's way in: the picture, what to do once open, and the screen's pixels
    // per logical point.
    using EditorOpener = std::function<void(const QImage& image, QuickAction mode, double scale)>;
    // The text read, failed, or out of time.
    using Recognized = std::function<void(const OcrOutcome& outcome)>;

    struct Services {
        Pasteboard& pasteboard;
        Notifier& notifier;
        // Reads the text of a PNG file and answers on the main thread.
        std::function<void(const QString& imagePath, Recognized done)> recognize;
        EditorOpener openEditor;
        // One screen's whole picture.
        std::function<Screenshot(QScreen*)> screenshot = grabScreen;
        // A private, empty PNG file for the recogniser; nothing when none can be made.
        std::function<std::unique_ptr<QTemporaryFile>()> temporaryImage;
        // A file the editor cannot read goes to the desktop's own program for it.
        std::function<void(const QString& path)> openWithDefaultApp;
        // The screen recorder, which lives in the video code built on this one; without it
        // recording requests do nothing.
        struct Recorder {
            std::function<bool()> isRecording;
            // The screen, the area in global logical pixels (none: all of it), and sound.
            std::function<void(QScreen* screen, std::optional<QRect> rect, bool sound)> start;
            std::function<void()> stop;
        };
        Recorder recorder = {};
        // Files a finished recording in the clipboard history.
        std::function<void(const ClipItem& clip)> addClip = {};
        // Opens a finished recording for editing.
        std::function<void(const QString& path)> openVideo = {};
        // Whether a compositing manager runs. Without one the recording's area selector
        // cannot let the live screens show through its dimming, and shows frozen pictures
        // of them instead. Unset: one runs.
        std::function<bool()> hasCompositor = {};
    };

    // What the editor was last handed, for the developer's checks.
    struct EditorHandOff {
        QImage image;
        QuickAction mode = QuickAction::none;
        double scale = 1;
    };

    explicit CaptureCoordinator(Services services, QObject* parent = nullptr);

    // Screen reading needs no permission on X11: the gate always passes there, and asking
    // has nothing to do.
    static bool screenCaptureAllowed();
    static void ensureScreenCaptureAccess();
    // Before every screenshot: asks for the permission and says so when it is missing.
    // Nothing is queued; the request just ends.
    bool passPermissionGate();
    // The screen under the pointer, else the primary one.
    static QScreen* screenUnderMouse();
    // The scale an image file opens at: its resolution over 72 dpi, to the nearest whole
    // number, at least 1.
    static double imageScale(double dotsPerInch);

    // An area of a frozen screen into the editor. The caller has passed the permission gate.
    void captureArea(QuickAction mode);
    // The screen under the pointer into the editor, with no selection.
    void captureFullScreen();
    // The text of an area to the clipboard and the text window. The caller has passed the
    // permission gate.
    void captureText();
    // An image file into the editor at the scale of its resolution, once it is read (off
    // this thread).
    void openImage(const QString& path);
    // A picture file as the editor takes it: upright as its Exif orientation says, HEIC
    // through libheif (Qt has no reader for it), with the resolution it names. A null
    // image when it does not decode; `tooLarge` set, and no image, when it has more
    // pixels than the editor opens. Any thread.
    struct PictureFile {
        QImage image;
        double dotsPerInch = 0;
        QSize tooLarge;
    };
    static PictureFile readPicture(const QString& path);
    // A file chosen in the open dialog: a movie ("mp4", "mov", "m4v", in any case) into
    // the video editor, anything else into the image editor.
    void openImageOrVideo(const QString& path);
    // The open dialog's filters: pictures alone, and pictures and movies. Every picture
    // offered opens.
    static QString imageFilter();
    static QString imageOrVideoFilter();
    static bool isMovie(const QString& path);
    // Whether a window of ours stays out of screenshots: the panels, bars and selectors,
    // not the document windows.
    static bool keptOutOfScreenshots(const QWidget* window);

    // Stops a running recording; otherwise starts one of an area the user picks (true) or
    // of the screen under the pointer (false).
    void toggleRecording(bool area);
    void stopRecording();
    // The same stop, from the event loop: for callers that must not see the recorder
    // change under them.
    void stopRecordingTask();
    // Files a complete recording: a file clip in the history, the recent list, a message
    // and the video editor.
    void recordingFinished(const QString& path);
    // Files a recording made into a movie after the run that recorded it ended: a file
    // clip in the history and the recent list, as recordingFinished() files it. Its size.
    qint64 fileRecording(const QString& path);

    // One screenshot per screen, taken with the program's own windows out of the way; a
    // screen whose screenshot failed is missing. `done` runs from the event loop.
    void frozenScreens(std::function<void(const FrozenScreens&)> done);

    QStringList recent() const { return recent_; }
    void refreshRecent();
    // A recent file that is no longer where it was: says so, and lists what is left.
    void recentFileGone(const QString& path);

    const std::optional<EditorHandOff>& lastHandOff() const { return lastHandOff_; }

    // How long the screen is given to repaint where the program's windows were.
    static constexpr int kUncoverDelayMs = 60;

signals:
    // Every refresh, changed or not.
    void recentChanged();
    // The text window of a text capture; whoever owns the translator connects its
    // translate button.
    void textWindowOpened(TextResultView* view);

private:
    // Hides the program's shown overlays, runs `grab` once the screen shows what is under
    // them, shows them again and runs `then`. Document windows are left alone.
    void withOwnWindowsHidden(std::function<void()> grab, std::function<void()> then);
    void finishAreaCapture(const std::optional<AreaSelection>& result, QuickAction mode);
    void recognizeRegion(const std::optional<AreaSelection>& result);
    void finishTextCapture(const OcrOutcome& outcome);
    void openEditor(const QImage& image, QuickAction mode, double scale);
    void startRecording(QScreen* screen, const QRect& rect);

    Services services_;
    QStringList recent_;
    std::optional<EditorHandOff> lastHandOff_;
};

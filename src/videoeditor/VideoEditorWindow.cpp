#include "videoeditor/VideoEditorWindow.h"

#include "core/DebugLog.h"
#include "core/TextCharacters.h"
#include "core/TextLookup.h"
#include "ui/FileDialogs.h"
#include "ui/Theme.h"
#include "ui/WindowEventWatch.h"
#include "video/PreviewAudio.h"
#include "video/PreviewPlayer.h"
#include "video/VideoAssetLoader.h"
#include "video/VideoDoc.h"
#include "video/VideoExport.h"
#include "video/VideoSaving.h"
#include "videoeditor/VideoEditorSession.h"
#include "videoeditor/VideoEditorView.h"
#include "videoeditor/VideoStage.h"
#include "videoeditor/VideoToolbar.h"
#include "videoeditor/sidepanel/PanelValues.h"
#include "videoeditor/sidepanel/SidePanel.h"
#include "videoeditor/timeline/TimelineView.h"
#include "videoeditor/timeline/TransportBar.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <mutex>
#include <thread>

namespace
{
// Stands in for the preview of a file without a readable picture: the editor opens all
// the same, with nothing to play.
class NoPicturePlayer final : public MediaPlayer
{
public:
    void play(double) override { }
    void pause() override { }
    double rate() const override { return 0; }
    void setRate(double) override { }
    void seekExact(double) override { }
    void seek(double) override { }
    void setVolume(float) override { }
    void redrawFrame() override { }
};

// The save dialog over the editor, for save as.
std::optional<QString> chooseVideoFile(
    QWidget* window, const QString& folder, const QString& name, ExportFormat format)
{
    const QString filter = format == ExportFormat::gif ? QStringLiteral("GIF (*.gif)")
        : format == ExportFormat::mov                  ? QStringLiteral("QuickTime (*.mov)")
                                                       : QStringLiteral("MPEG-4 (*.mp4)");
    const QString path
        = FileDialogs::saveFile(window, QString(), QDir(folder).filePath(name), filter);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

bool isTextField(const QWidget* widget)
{
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget)
        || qobject_cast<const QPlainTextEdit*>(widget)
        || qobject_cast<const QAbstractSpinBox*>(widget);
}
} // namespace

QSizeF VideoEditorWindow::contentSizeFor(QSizeF available)
{
    return {std::min(available.width() * 0.94, qreal(kLargest.width())),
        std::min(available.height() * 0.94, qreal(kLargest.height()))};
}

VideoEditorWindow::VideoEditorWindow(const QString& path, MainQueue& queue, Options options)
    : QWidget(nullptr, Qt::Window)
    , audio_(std::make_unique<PreviewAudio>(options.soundDevice))
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(L("Velmoratix – Sửa video"));
    Theme::applyDarkLook(this);

    // The movie is opened on a thread of its own (see startOpening()): until then the
    // editor shows it has nothing to play yet.
    doc_ = std::make_unique<VideoDoc>(path, std::make_unique<NoPicturePlayer>(), queue);
    doc_->setMusicSource(std::make_shared<FileMusicSource>(*audio_));
    exporter_ = std::make_unique<VideoExport>(*doc_);
    VideoSaving::Services services = VideoSaving::desktopServices();
    services.chooseFile
        = [window = QPointer<VideoEditorWindow>(this)](const QString& folder, const QString& name,
              ExportFormat format) { return chooseVideoFile(window, folder, name, format); };
    if (options.refreshRecent)
        services.refreshRecent = options.refreshRecent;
    // Saving and closing ends in the same clean-up as the window's close button.
    services.close = [window = QPointer<VideoEditorWindow>(this)] {
        if (window)
            window->close();
    };
    const auto reveal = services.reveal;
    saving_ = std::make_unique<VideoSaving>(*doc_, *exporter_, std::move(services));

    VideoToolbar::Actions actions;
    actions.copy = [this] { saving_->copyFileToPasteboard(); };
    actions.save = [this] { saving_->save(); };
    actions.saveAs = [this] { saving_->saveAs(); };
    actions.done = [this] { saving_->saveAndClose(); };
    actions.reveal = [this, reveal] {
        if (reveal)
            reveal(doc_->path());
    };
    actions.chooseMusic
        = options.chooseMusic ? options.chooseMusic : [this]() -> std::optional<QString> {
        const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
        const QString file = FileDialogs::openFile(this, L("Thêm nhạc nền"),
            QDir(music).exists() ? music : QDir::homePath(),
            QStringLiteral("Audio (%1)").arg(PanelValues::audioFilePatterns().join(u' ')));
        if (file.isEmpty())
            return std::nullopt;
        return file;
    };
    // The inspector's sound page and the timeline's empty music row ask for music as the
    // toolbar's music button does.
    const auto pickMusic = [this, choose = actions.chooseMusic] {
        if (const std::optional<QString> path = choose())
            doc_->setMusic(*path);
    };
    SidePanelActions pages;
    pages.pickMusic = pickMusic;
    pages.save = actions.save;
    pages.saveAs = actions.saveAs;
    pages.copyFile = actions.copy;
    session_ = new VideoEditorSession(*doc_, this);
    toolbar_ = new VideoToolbar(*session_, std::move(actions));
    stage_ = new VideoStage(*doc_, player_);
    view_ = new VideoEditorView(*session_, *exporter_, toolbar_, stage_, this);
    view_->setInspector(new SidePanel(*session_, std::move(pages)));
    view_->setTransport(new TransportBar(*session_));
    auto* timeline = new TimelineView(*session_);
    connect(timeline, &TimelineView::musicPickRequested, this, pickMusic);
    view_->setTimeline(timeline);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);

    setMinimumSize(kSmallest);
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1440, 900);
    resize(contentSizeFor(QSizeF(available.size())).toSize().expandedTo(kSmallest));
    move(available.center() - rect().center());

    // Like a local key monitor: sees the keys of this window before its widgets do.
    keys_ = new WindowEventWatch(this, {QEvent::KeyPress},
        [this](QEvent* event) { return handleKey(static_cast<QKeyEvent*>(event)); });
    connect(doc_.get(), &VideoDoc::unreadable, this,
        [this, show = options.showProblem](const QString& message) {
            qWarning("video editor: %s", qPrintable(TextCharacters::withoutNameMarks(message)));
            if (show)
                show(message);
            close();
        });
    // Over the stage, where the picture will be, until the movie has opened.
    openingNote_ = new QLabel(L("Đang mở %@…", QFileInfo(path).fileName()), stage_);
    openingNote_->setObjectName(QStringLiteral("OpeningNote"));
    openingNote_->setAlignment(Qt::AlignCenter);
    openingNote_->setTextFormat(Qt::PlainText);
    openingNote_->setWordWrap(true);
    openingNote_->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont large = openingNote_->font();
    large.setPointSizeF(large.pointSizeF() * 1.3);
    openingNote_->setFont(large);
    openingNote_->setGeometry(stage_->rect());
    stage_->installEventFilter(this);
    startOpening(path, queue, options.dataFolder);
}

void VideoEditorWindow::startOpening(const QString& path, MainQueue& queue, const QString& data)
{
    // A movie on a stalled network folder (or a pipe with nobody writing) may keep the
    // thread that opens it in the kernel for good: no thread anyone waits for opens it.
    // The window going calls the opening off; a result that comes later finds nobody and
    // is dropped on the opening thread.
    struct Opening {
        std::mutex mutex;
        bool calledOff = false;
    };
    auto opening = std::make_shared<Opening>();
    callOffOpening_ = [opening] {
        std::lock_guard lock(opening->mutex);
        opening->calledOff = true;
    };
    debugLog(QStringLiteral("video open: ") + QFileInfo(path).fileName());
    std::thread([opening, path, window = this, queue = &queue, data] {
        auto source = std::make_shared<PreviewPlayer::Source>(PreviewPlayer::read(path));
        std::lock_guard lock(opening->mutex);
        if (opening->calledOff)
            return;
        // The window is there while the opening is not called off: it calls it off as
        // it goes, under the same lock.
        QMetaObject::invokeMethod(
            window,
            [window, queue, source, data] { window->opened(std::move(*source), *queue, data); },
            Qt::QueuedConnection);
    }).detach();
}

void VideoEditorWindow::opened(PreviewPlayer::Source source, MainQueue& queue, const QString& data)
{
    // Closed meanwhile: the file is not read further.
    if (!callOffOpening_)
        return;
    callOffOpening_ = {};
    delete openingNote_;
    openingNote_ = nullptr;
    std::unique_ptr<PreviewPlayer> player = PreviewPlayer::open(
        std::move(source.pictures), queue, PreviewSound::adopt(std::move(source.sound), *audio_));
    if (player) {
        player_ = player.get();
        player_->setRenderer(doc_->fx());
        doc_->setPlayer(std::move(player));
        stage_->setPlayer(player_);
    }
    // The file opened (or said at once that it cannot be): its length, clicks, pictures
    // and sound are read next, and a file that is no movie is told as such.
    VideoAssetLoader::load(*doc_, data);
    emit movieOpened();
}

bool VideoEditorWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == stage_ && event->type() == QEvent::Resize && openingNote_) {
        // Below the play button in the middle of the stage.
        const QRect stage = stage_->rect();
        openingNote_->setGeometry(stage.adjusted(24, stage.height() / 2 + 40, -24, 0));
        openingNote_->raise();
    }
    return QWidget::eventFilter(watched, event);
}

VideoEditorWindow::~VideoEditorWindow()
{
    cleanup();
    // The views hold the document: they go before it.
    delete view_;
    view_ = nullptr;
}

void VideoEditorWindow::cleanup()
{
    if (callOffOpening_) {
        callOffOpening_();
        callOffOpening_ = {};
    }
    if (keys_)
        keys_->setEnabled(false);
    if (doc_)
        doc_->pause();
}

void VideoEditorWindow::closeEvent(QCloseEvent* event)
{
    emit closing();
    cleanup();
    QWidget::closeEvent(event);
}

bool VideoEditorWindow::handleKey(QKeyEvent* event)
{
    if (!isActiveWindow() || exporter_->exporting())
        return false;
    // Typing in a text field never triggers a shortcut.
    if (isTextField(QApplication::focusWidget()))
        return false;
    const Qt::KeyboardModifiers mods = event->modifiers();
    const Qt::KeyboardModifiers chord
        = mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool shift = mods & Qt::ShiftModifier;
    VideoDoc& doc = *doc_;
    if (chord == Qt::ControlModifier) {
        if (event->key() != Qt::Key_Z)
            return false;
        if (shift)
            doc.redo();
        else
            doc.undo();
        return true;
    }
    if (chord != Qt::NoModifier)
        return false;

    const auto seekBy = [&doc](double step) {
        doc.pause();
        doc.seek(doc.current() + step);
    };
    switch (event->key()) {
    case Qt::Key_Space:
        doc.togglePlay();
        return true;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        doc.deleteSelected();
        return true;
    case Qt::Key_Escape:
        doc.setSelectedID(std::nullopt);
        return true;
    case Qt::Key_Home:
        doc.pause();
        doc.seek(doc.start());
        return true;
    case Qt::Key_End:
        doc.pause();
        doc.seek(doc.end());
        return true;
    case Qt::Key_Left:
        seekBy(shift ? -1.0 : -1.0 / 30);
        return true;
    case Qt::Key_Right:
        seekBy(shift ? 1.0 : 1.0 / 30);
        return true;
    case Qt::Key_I:
        doc.setStartHere();
        return true;
    case Qt::Key_O:
        doc.setEndHere();
        return true;
    default:
        break;
    }
    const std::pair<int, SegmentKind> letters[] = {{Qt::Key_Z, SegmentKind::zoom},
        {Qt::Key_S, SegmentKind::speed}, {Qt::Key_C, SegmentKind::cut},
        {Qt::Key_B, SegmentKind::blur}, {Qt::Key_T, SegmentKind::title}};
    for (const auto& [key, kind] : letters) {
        if (event->key() == key) {
            doc.addSegment(kind, doc.current());
            return true;
        }
    }
    return false;
}

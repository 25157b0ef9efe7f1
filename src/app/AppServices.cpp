#include "app/AppServices.h"

#include "capture/CaptureCoordinator.h"
#include "capture/CaptureFiles.h"
#include "capture/PinnedImageWindow.h"
#include "clipboard/ClipItem.h"
#include "clipboard/ClipRecognitionQueue.h"
#include "clipboard/ClipboardMonitor.h"
#include "clipboard/ClipboardStore.h"
#include "clipboard/NotesStore.h"
#include "clipboard/OCR.h"
#include "clipboard/Pasteboard.h"
#include "core/AppLanguage.h"
#include "core/AppSettings.h"
#include "core/AtomicFile.h"
#include "core/BackgroundJob.h"
#include "core/DebugLog.h"
#include "core/MainQueue.h"
#include "core/MeetingStatus.h"
#include "core/Notifier.h"
#include "core/PrivateTemp.h"
#include "core/RecordingStatus.h"
#include "core/Shortcuts.h"
#include "core/StoreFile.h"
#include "core/TextLookup.h"
#include "imagedoc/ImageAnalysis.h"
#include "imageeditor/EditorSmarts.h"
#include "imageeditor/EditorWindowController.h"
#include "meeting/library/LocalModelSummarizer.h"
#include "meeting/library/MeetingPrefs.h"
#include "meeting/library/MeetingStore.h"
#include "meeting/library/SpeechLanguages.h"
#include "meeting/recorder/MeetingAudioFiles.h"
#include "meeting/recorder/MeetingClock.h"
#include "meeting/recorder/MeetingRecorder.h"
#include "meeting/recorder/TurnTranslation.h"
#include "platform/Accessibility.h"
#include "platform/AccessibleTree.h"
#include "platform/Autostart.h"
#include "platform/ClipboardReader.h"
#include "platform/DesktopEntries.h"
#include "platform/FrontApplication.h"
#include "platform/GlobalHotKeys.h"
#include "platform/GlobalInputMonitor.h"
#include "platform/KeySynth.h"
#include "platform/PanelWindowHints.h"
#include "platform/PointerSynth.h"
#include "platform/PrimarySelection.h"
#include "platform/RunningPrograms.h"
#include "platform/SpeechSynthesizer.h"
#include "platform/TextRecognizer.h"
#include "platform/WindowFocus.h"
#include "platform/Workspace.h"
#include "translate/SelectionReader.h"
#include "translate/Speech.h"
#include "translate/Translator.h"
#include "video/ScreenRecorder.h"
#include "videoeditor/VideoEditorWindowController.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QGuiApplication>
#include <QPointer>
#include <QThreadPool>
#include <cstdio>

namespace
{
// This system's captures and engines, the library's folders and copies, and the popup's
// translator and target language for the live translations.
MeetingRecorder::Sources meetingSources(AppServices& s)
{
    MeetingRecorder::Sources sources = MeetingRecorder::systemSources(
        [&s](const QUuid& id) { return s.meetingStore.makeFolder(id); });
    sources.translate = [&s](const QString& text, QObject* context, TurnTranslation::Done done) {
        TurnTranslation::translate(
            text,
            [&s](const QString& t, const QString& from, const QString& to, QObject* c,
                Translator::Completion completion) {
                s.translator.translate(t, from, to, c, std::move(completion));
            },
            [&s] { return s.settings.targetLang(); }, context, std::move(done));
    };
    sources.stored = [&s](const QUuid& id) { return s.meetingStore.meeting(id); };
    sources.discard = [&s](const QUuid& id) { s.meetingStore.discardFolder(id); };
    sources.queue = &s.mainQueue;
    return sources;
}
} // namespace

AppServices::AppServices(HistoryLoad history)
    : desktopEntries(own<DesktopEntries>(DesktopEntries::create(), "DesktopEntries"))
    , accessibility(own<Accessibility>(Accessibility::create(), "Accessibility"))
    , accessibleTree(own<AccessibleTree>(AccessibleTree::create(), "AccessibleTree"))
    , frontApplication(
          own<FrontApplication>(FrontApplication::create(desktopEntries), "FrontApplication"))
    , workspace(own<Workspace>(Workspace::create(desktopEntries), "Workspace"))
    , primarySelection(own<PrimarySelection>(PrimarySelection::create(), "PrimarySelection"))
    , clipboardReader(own<ClipboardReader>(ClipboardReader::create(), "ClipboardReader"))
    , keySynth(own<KeySynth>(KeySynth::create(), "KeySynth"))
    , pointerSynth(own<PointerSynth>(PointerSynth::create(), "PointerSynth"))
    , windowFocus(own<WindowFocus>(WindowFocus::create(), "WindowFocus"))
    , globalHotKeys(own<GlobalHotKeys>(GlobalHotKeys::create(), "GlobalHotKeys"))
    , globalInputMonitor(
          own<GlobalInputMonitor>(GlobalInputMonitor::create(), "GlobalInputMonitor"))
    , panelWindowHints(own<PanelWindowHints>(PanelWindowHints::create(), "PanelWindowHints"))
    , autostart(own<Autostart>(Autostart::create([](const QString& path, const QByteArray& bytes) {
        return AtomicFile::write(path, bytes, AtomicFile::Access::Visible);
    }),
          "Autostart"))
    , speechSynthesizer(own<SpeechSynthesizer>(SpeechSynthesizer::create(), "SpeechSynthesizer"))
    , textRecognizer(own<TextRecognizer>(TextRecognizer::create(), "TextRecognizer"))
    , settings(own<AppSettings>(
          std::make_unique<AppSettings>(AppSettings::openDatabase(), systemPreferredLanguages()),
          "AppSettings"))
    , shortcuts(own<Shortcuts>(std::make_unique<Shortcuts>(settings.database()), "Shortcuts"))
    , mainQueue(own<MainQueue>(MainQueue::create(), "MainQueue"))
    , notifier(own<Notifier>(std::make_unique<Notifier>(), "Notifier"))
    , recordingStatus(own<RecordingStatus>(std::make_unique<RecordingStatus>(), "RecordingStatus"))
    , meetingStatus(own<MeetingStatus>(std::make_unique<MeetingStatus>(), "MeetingStatus"))
    , pasteboard(own<Pasteboard>(
          std::make_unique<Pasteboard>(QGuiApplication::clipboard(), clipboardReader),
          "Pasteboard"))
    , ocr(own<OCR>(std::make_unique<OCR>(settings.database(), OCR::helperExecutable(),
                       OCR::systemVersionText(textRecognizer)),
          "OCR"))
    // Copied images are read one at a time: a burst of screenshots never runs a
    // recogniser per picture at once.
    , clipRecognition(own<ClipRecognitionQueue>(
          std::make_unique<ClipRecognitionQueue>(
              [this](const QString& imagePath, ClipRecognitionQueue::Done done) {
                  ocr.recognize(imagePath, std::move(done));
              }),
          "ClipRecognitionQueue"))
    // The store is built on the monitor, and the monitor reaches the store only when it
    // records a clip, which start() allows once everything here is made.
    , clipboardMonitor(own<ClipboardMonitor>(
          std::make_unique<ClipboardMonitor>(
              pasteboard, settings, frontApplication,
              [this]() -> ClipboardStore& { return clipboardStore; },
              [this](const QString& imagePath, ClipboardMonitor::RecognitionDone done) {
                  clipRecognition.recognize(imagePath, std::move(done));
              }),
          "ClipboardMonitor"))
    , clipboardStore(own<ClipboardStore>(
          std::make_unique<ClipboardStore>(AppSettings::appSupportDirectory(), settings,
              clipboardMonitor, pasteboard,
              history == HistoryLoad::atOnce ? ClipboardStore::Loading::inBackground
                                             : ClipboardStore::Loading::whenAsked,
              &mainQueue),
          "ClipboardStore"))
    , notesStore(own<NotesStore>(
          std::make_unique<NotesStore>(
              AppSettings::appSupportDirectory() + QStringLiteral("/notes.json"), &mainQueue),
          "NotesStore"))
    , translator(own<Translator>(
          std::make_unique<Translator>(
              Translator::serviceBase(qEnvironmentVariable(Translator::kServiceOverrideVariable)),
              AppLanguage::current()),
          "Translator"))
    , speech(own<Speech>(std::make_unique<Speech>(speechSynthesizer), "Speech"))
    , selectionReader(own<SelectionReader>(
          std::make_unique<SelectionReader>(SelectionReader::Services{accessibleTree, accessibility,
              frontApplication, primarySelection, keySynth, pasteboard, clipboardMonitor, mainQueue,
              QCoreApplication::applicationPid()}),
          "SelectionReader"))
    , screenRecorder(own<ScreenRecorder>(
          std::make_unique<ScreenRecorder>(globalInputMonitor, recordingStatus,
              ScreenRecorder::Folders{QString(), AppSettings::appSupportDirectory()}),
          "ScreenRecorder"))
    , editors(own<EditorWindowController>(
          std::make_unique<EditorWindowController>(mainQueue, pasteboard, settings.database()),
          "EditorWindowController"))
    , videoEditors(own<VideoEditorWindowController>(
          std::make_unique<VideoEditorWindowController>(mainQueue,
              VideoEditorWindow::Options{AppSettings::appSupportDirectory(), true, {},
                  [this] { refreshRecentCaptures(); },
                  [this](const QString& problem) { notifier.flash(problem); }}),
          "VideoEditorWindowController"))
    , capture(own<CaptureCoordinator>(
          std::make_unique<CaptureCoordinator>(CaptureCoordinator::Services{pasteboard, notifier,
              [this](const QString& path, CaptureCoordinator::Recognized done) {
                  ocr.recognizeOutcome(path, std::move(done));
              },
              editors.opener(), grabScreen, [] { return OCR::temporaryImageFile(); },
              [this](const QString& path) { workspace.openFile(path); },
              {[this] { return screenRecorder.isRecording(); },
                  [this](QScreen* screen, std::optional<QRect> rect, bool sound) {
                      screenRecorder.start(screen, rect, sound);
                  },
                  [this] { screenRecorder.stop(); }},
              [this](const ClipItem& clip) { clipboardStore.add(clip); },
              // A finished recording, or a video opened from the recent captures, opens in
              // the video editor.
              videoEditors.opener(), [this] { return panelWindowHints.hasCompositor(); }}),
          "CaptureCoordinator"))
    , meetingPrefs(
          own<MeetingPrefs>(std::make_unique<MeetingPrefs>(AppSettings::openDatabase(),
                                defaultSpeechLocale(), [] { return runningProgramNames(); }),
              "MeetingPrefs"))
    , meetingStore(
          own<MeetingStore>(std::make_unique<MeetingStore>(MeetingStore::defaultRootDirectory(),
                                nullptr, MeetingStore::Loading::inBackground),
              "MeetingStore"))
    , meetingRecorder(
          own<MeetingRecorder>(std::make_unique<MeetingRecorder>(
                                   meetingPrefs, std::make_shared<MeetingClock>(),
                                   [this](const Meeting& meeting) { meetingStore.save(meeting); },
                                   meetingSources(*this)),
              "MeetingRecorder"))
    , meetingSummarizer(
          own<MeetingSummarizer>(std::make_unique<LocalModelSummarizer>(
                                     [this] {
                                         return LocalModelSettings{
                                             meetingPrefs.llmEndpoint(), meetingPrefs.llmModel()};
                                     },
                                     AppLanguage::current()),
              "MeetingSummarizer"))
{
    // A new endpoint or model is asked about afresh.
    QObject::connect(&meetingPrefs, &MeetingPrefs::llmEndpointChanged, &meetingSummarizer,
        &MeetingSummarizer::recheckAvailability);
    QObject::connect(&meetingPrefs, &MeetingPrefs::llmModelChanged, &meetingSummarizer,
        &MeetingSummarizer::recheckAvailability);

    // The picture analyses start with the first editor that needs them.
    auto analysis = std::make_shared<std::unique_ptr<ImageAnalysis>>();
    editors.setDocumentServices([this, analysis] {
        if (!*analysis)
            *analysis = std::make_unique<ImageAnalysis>(ocr, ImageAnalysis::Engines::system());
        EditorDoc::Services services;
        services.smarts = systemSmarts(**analysis, translator, settings);
        services.clips = &clipboardStore;
        services.pictureWritten = [this] { refreshRecentCaptures(); };
        return services;
    });
    editors.setPinImage(
        [](const QImage& image, double scale) { PinnedImageWindow::pin(image, scale); });

    // The notch and the tray menu follow the recorder's phase.
    QObject::connect(&meetingRecorder, &MeetingRecorder::phaseChanged, &meetingStatus,
        [this](MeetingRecorder::Phase phase) {
            meetingStatus.setPhase(MeetingStatus::Phase(int(phase)));
            // The recorder saves the meeting it records: nothing else may delete it.
            const std::optional<Meeting>& live = meetingRecorder.meeting();
            const bool recording
                = phase != MeetingRecorder::Phase::idle && live && !meetingRecorder.isDemo();
            meetingStore.setLiveMeeting(recording ? std::optional(live->id) : std::nullopt);
        });
    // A meeting that cannot be written says so while it records.
    QObject::connect(
        &meetingStore, &MeetingStore::saveFailed, &meetingRecorder, &MeetingRecorder::saveFailed);
    // … and no longer once it is written.
    QObject::connect(
        &meetingStore, &MeetingStore::unsavedChanged, &meetingRecorder, [this](const QUuid& id) {
            if (!meetingStore.isUnsaved(id))
                meetingRecorder.saveWritten(id);
        });
    // Nor is a stopped meeting whole on the disk while its sound waits for room.
    QObject::connect(&meetingRecorder, &MeetingRecorder::soundPendingChanged, &meetingStore,
        &MeetingStore::setSoundPending);
    // Temporary files of runs that were killed or crashed, and the part files such runs
    // left among the data and beside the pictures and movies they were saving, whether or
    // not their notes survived them. The capture folders are only looked at, not made.
    const QStringList captures{captureFolderPath(QStandardPaths::PicturesLocation),
        captureFolderPath(QStandardPaths::MoviesLocation)};
    QThreadPool::globalInstance()->start([data = AppSettings::appSupportDirectory(), captures] {
        PrivateTemp::removeLeftovers(PrivateTemp::baseFolder());
        AtomicFile::removeLeftoversIn(data);
        QDirIterator folders(data, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks,
            QDirIterator::Subdirectories);
        while (folders.hasNext())
            AtomicFile::removeLeftoversIn(folders.next());
        for (const QString& folder : captures)
            AtomicFile::removeLeftoversIn(folder);
    });

    // Once the library has read: meetings that could not be read are named, and channel
    // audio that a recording cut short (a crash, a kill) left unconverted is converted. A
    // meeting cut short may not have saved how long it was: the audio tells.
    QObject::connect(
        &meetingStore, &MeetingStore::loaded, &notifier, [this](const QString& unreadable) {
            if (!unreadable.isEmpty())
                notifier.flashWhenHeard(unreadable);
            MeetingAudioFiles::recoverLeftOvers(meetingStore);
        });

    // Screen recordings that a crash or a kill cut short are made into movies, once.
    if (const QStringList leftOvers = ScreenRecorder::leftOverRecordings(); !leftOvers.isEmpty())
        BackgroundJob<ScreenRecorder::Recovery>::run(
            &notifier,
            [leftOvers](JobControl&) { return ScreenRecorder::recoverRecordings(leftOvers); },
            [this](const ScreenRecorder::Recovery& recovery) {
                // Into the history as a recording stopped by hand goes.
                for (const QString& movie : recovery.movies)
                    capture.fileRecording(movie);
                if (!recovery.movies.isEmpty())
                    notifier.flashWhenHeard(ScreenRecorder::recoveredMessage(recovery.movies));
                if (!recovery.lost.isEmpty())
                    notifier.flashWhenHeard(ScreenRecorder::lostMessage(recovery.lost));
            });

    QObject::connect(&screenRecorder, &ScreenRecorder::finished, &capture,
        &CaptureCoordinator::recordingFinished);
    QObject::connect(&screenRecorder, &ScreenRecorder::failed, &notifier, &Notifier::flash);

    // Damaged entries of the stored history and notes were left out and their files set
    // aside: say so once the history has loaded and the notch can show it.
    // A file none of which could be read is named by where it was kept.
    const auto tellUnreadable = [this] {
        QStringList keptAt;
        for (const QString& path :
            {clipboardStore.unreadableFileKeptAt(), notesStore.unreadableFileKeptAt()}) {
            if (!path.isEmpty())
                keptAt.append(path);
        }
        const int unreadable = clipboardStore.unreadableOnLoad() + notesStore.unreadableOnLoad();
        if (!keptAt.isEmpty())
            notifier.flashWhenHeard(StoreFile::unreadableFilesMessage(keptAt));
        else if (unreadable > 0)
            notifier.flashWhenHeard(StoreFile::unreadableEntriesMessage(unreadable));
    };
    // A history or notes that cannot be saved is said once, whichever store found it
    // first; the stores keep trying, and once both have saved again a new failure is
    // said again.
    const auto tellUnsaved = [this, told = std::make_shared<int>(0)](const QString& why) {
        if (std::exchange(unsavedTold_, true))
            return;
        notifier.flash(StoreFile::unsavedMessage(why));
        debugLog(QStringLiteral("store: unsaved told %1 times").arg(++*told));
    };
    const auto saved = [this](bool ok) {
        if (ok && !clipboardStore.isSaveFailing() && !notesStore.isSaveFailing())
            unsavedTold_ = false;
    };
    // A clipboard owner that keeps a paste or a copy of the selection waiting.
    QObject::connect(&pasteboard, &Pasteboard::ownerUnanswered, &notifier,
        [this] { notifier.flash(Pasteboard::unansweredMessage()); });
    QObject::connect(&clipboardStore, &ClipboardStore::saveFailed, &notifier, tellUnsaved);
    QObject::connect(&notesStore, &NotesStore::saveFailed, &notifier, tellUnsaved);
    QObject::connect(&clipboardStore, &ClipboardStore::saved, &notifier, saved);
    QObject::connect(&notesStore, &NotesStore::saved, &notifier, saved);

    QObject::connect(&clipboardStore, &ClipboardStore::loadUnanswered, &notifier, [this] {
        notifier.flashWhenHeard(L("Không đọc được lịch sử clipboard: %@ không trả lời.",
            QDir::toNativeSeparators(clipboardStore.filePath())));
    });
    if (clipboardStore.isLoaded())
        tellUnreadable();
    else
        QObject::connect(&clipboardStore, &ClipboardStore::loaded, &notifier, tellUnreadable,
            Qt::SingleShotConnection);
}

AppServices::~AppServices()
{
    // Later services are built on earlier ones: the last made goes first.
    while (!entries_.empty())
        entries_.pop_back();
}

bool AppServices::saveStores(QDeadlineTimer until)
{
    // Each is asked even when one before it stalled: another disk may well answer.
    bool saved = true;
    const auto check = [&saved](bool ok, const char* what) {
        if (!ok)
            std::fprintf(stderr, "The %s could not be saved in time at quit; left behind.\n", what);
        saved = saved && ok;
    };
    check(clipboardStore.flush(until), "clipboard history");
    check(notesStore.flush(until), "notes");
    check(meetingStore.flush(until), "meetings");
    return saved;
}

void AppServices::refreshRecentCaptures()
{
    capture.refreshRecent();
}

#pragma once

#include "platform/ServiceSlot.h"

#include <QDeadlineTimer>
#include <memory>
#include <vector>

class Accessibility;
class AccessibleTree;
class AppSettings;
class Autostart;
class CaptureCoordinator;
class ClipboardReader;
class ClipboardMonitor;
class ClipboardStore;
class DesktopEntries;
class FrontApplication;
class GlobalHotKeys;
class GlobalInputMonitor;
class KeySynth;
class MainQueue;
class MeetingPrefs;
class MeetingRecorder;
class MeetingStatus;
class MeetingStore;
class MeetingSummarizer;
class NotesStore;
class Notifier;
class OCR;
class ClipRecognitionQueue;
class PanelWindowHints;
class Pasteboard;
class PointerSynth;
class PrimarySelection;
class RecordingStatus;
class SelectionReader;
class Shortcuts;
class Speech;
class SpeechSynthesizer;
class TextRecognizer;
class Translator;
class WindowFocus;
class Workspace;
class EditorWindowController;
class ScreenRecorder;
class VideoEditorWindowController;

// The owner of the program's long-lived services. It makes them in dependency order,
// each with what it depends on passed to its constructor, registers each one for its
// shared() look-up, and destroys them in reverse order when it is destroyed, which
// runApplication() does before the application object ends. Nothing makes a service on
// first use, so nothing outlives this object. Main thread only; one at a time.
class AppServices
{
public:
    // When the clipboard history is read from disk, on a worker either way: as soon as
    // its store is made, or only once the program asks for it (ClipboardStore::
    // startLoading()), so that a start-up puts its tray icon up before a long history is
    // decoded beside it.
    enum class HistoryLoad { atOnce, whenAsked };
    explicit AppServices(HistoryLoad history = HistoryLoad::atOnce);
    ~AppServices();
    AppServices(const AppServices&) = delete;
    AppServices& operator=(const AppServices&) = delete;

    // After an editor wrote a picture or a video: the capture tab's recent list reads the
    // folders again, so that the new file heads it.
    void refreshRecentCaptures();
    // Writes what the history, notes and meetings hold now, for a quit that cannot wait for
    // the services to end one by one; waits for their writers no longer than `until`
    // (false: a write is still under way, named on stderr).
    bool saveStores(QDeadlineTimer until = QDeadlineTimer(QDeadlineTimer::Forever));

private:
    struct Entry {
        virtual ~Entry() = default;
    };
    // One service: its registration goes before the object does.
    template <class Service, class Object> struct Owned : Entry {
        Owned(std::unique_ptr<Object> made, const char* name)
            : object(std::move(made))
            , registration(*object, name)
        {
        }
        std::unique_ptr<Object> object;
        typename ServiceSlot<Service>::Registration registration;
    };

    // Takes `object` into the list and registers it as the program's `Service`.
    template <class Service, class Object>
    Object& own(std::unique_ptr<Object> object, const char* name)
    {
        auto entry = std::make_unique<Owned<Service, Object>>(std::move(object), name);
        Object& made = *entry->object;
        entries_.push_back(std::move(entry));
        return made;
    }

    // In the order of making; emptied from the back.
    std::vector<std::unique_ptr<Entry>> entries_;
    // The user was told that the history or notes cannot be saved, and they still cannot.
    bool unsavedTold_ = false;

public:
    // Declared, and so made, in dependency order.
    DesktopEntries& desktopEntries;
    Accessibility& accessibility;
    AccessibleTree& accessibleTree;
    FrontApplication& frontApplication;
    Workspace& workspace;
    PrimarySelection& primarySelection;
    ClipboardReader& clipboardReader;
    KeySynth& keySynth;
    PointerSynth& pointerSynth;
    WindowFocus& windowFocus;
    GlobalHotKeys& globalHotKeys;
    GlobalInputMonitor& globalInputMonitor;
    PanelWindowHints& panelWindowHints;
    Autostart& autostart;
    SpeechSynthesizer& speechSynthesizer;
    TextRecognizer& textRecognizer;

    AppSettings& settings;
    Shortcuts& shortcuts;
    MainQueue& mainQueue;
    Notifier& notifier;
    RecordingStatus& recordingStatus;
    MeetingStatus& meetingStatus;

    Pasteboard& pasteboard;
    OCR& ocr;
    ClipRecognitionQueue& clipRecognition;
    ClipboardMonitor& clipboardMonitor;
    ClipboardStore& clipboardStore;
    NotesStore& notesStore;

    Translator& translator;
    Speech& speech;
    SelectionReader& selectionReader;

    ScreenRecorder& screenRecorder;
    EditorWindowController& editors;
    VideoEditorWindowController& videoEditors;
    CaptureCoordinator& capture;
    MeetingPrefs& meetingPrefs;
    MeetingStore& meetingStore;
    MeetingRecorder& meetingRecorder;
    MeetingSummarizer& meetingSummarizer;
};

#pragma once

#include "clipboard/ClipboardMonitor.h"
#include "clipboard/ClipboardStore.h"
#include "clipboard/NotesStore.h"
#include "clipboard/Pasteboard.h"
#include "core/AppSettings.h"
#include "core/MeetingStatus.h"
#include "core/Notifier.h"
#include "core/RecordingStatus.h"
#include "notch/ClipContextMenu.h"
#include "notch/NotchController.h"
#include "notch/NotchModel.h"
#include "support/fake/FakeAccessibility.h"
#include "support/fake/FakeGlobalInputMonitor.h"
#include "support/fake/FakeKeySynth.h"
#include "support/fake/FakeMainQueue.h"
#include "support/fake/FakePanelWindowHints.h"
#include "support/fake/FakePrimarySelection.h"
#include "support/fake/FakeSpeechSynthesizer.h"
#include "support/fake/FakeWindowFocus.h"
#include "support/fake/FakeWorkspace.h"
#include "translate/Speech.h"
#include "translate/TranslateViewModel.h"
#include "translate/Translator.h"

#include <QGuiApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <memory>

// Everything the notch talks to, private to one test: a data folder, settings, the clip
// history, a translator that reaches nothing, the recorders, the window system, the
// mouse and keyboard, and a clock that moves only when the test moves it.
struct NotchFixture {
    QTemporaryDir dir;
    AppSettings settings{
        std::make_unique<QSettings>(dir.filePath("settings.conf"), QSettings::IniFormat), {}};
    Pasteboard pasteboard{QGuiApplication::clipboard()};
    ClipboardMonitor monitor{pasteboard};
    ClipboardStore clips{dir.path(), settings, monitor, pasteboard};
    // Port 9 on loopback: no test ever gets an answer, and nothing leaves the machine.
    Translator translator{QUrl(QStringLiteral("http://127.0.0.1:9")), AppLanguage::en};
    FakeSpeechSynthesizer synth;
    Speech speech{synth};
    NotesStore notes{dir.filePath("notes.json")};
    RecordingStatus recordingStatus;
    MeetingStatus meetingStatus;
    Notifier notifier;
    FakePanelWindowHints hints;
    FakeGlobalInputMonitor input;
    FakeKeySynth keys;
    FakeWindowFocus focus;
    FakeAccessibility accessibility;
    FakeWorkspace workspace;
    FakeMainQueue queue;
    FakePrimarySelection selection;

    NotchFixture()
    {
        input.pointer = {-10000, -10000};
        accessibility.trusted = true;
    }

    NotchModel* newModel()
    {
        return new NotchModel(
            new TranslateViewModel(translator, speech, settings, notes, pasteboard), queue);
    }
    // What the rename dialog answers, and what it was asked.
    std::optional<QString> nameAnswer;
    QStringList askedNames;

    std::unique_ptr<NotchController> newController()
    {
        NotchController::Services services{settings, clips, notes, pasteboard, recordingStatus,
            meetingStatus, notifier, hints, input, keys, focus, accessibility, workspace, queue,
            selection};
        return std::make_unique<NotchController>(services, newModel());
    }
    ClipContextMenu::Services menuServices()
    {
        return {clips, notes, pasteboard, workspace, [this](const QString& current) {
                    askedNames.append(current);
                    return nameAnswer;
                }};
    }

    static ClipItem clip(ClipKind kind, const QString& text,
        std::optional<QString> app = std::nullopt, bool pinned = false)
    {
        ClipItem item;
        item.id = QUuid::createUuid();
        item.kind = kind;
        if (kind == ClipKind::image)
            item.ocrText = text;
        else if (kind == ClipKind::file)
            item.filePaths = QStringList{text};
        else
            item.text = text;
        item.sourceAppName = std::move(app);
        item.date = QDateTime::currentDateTime();
        item.pinned = pinned;
        return item;
    }
};

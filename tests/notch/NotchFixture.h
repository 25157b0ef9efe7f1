#pragma once

#include "AppSettings.h"
#include "CaptureCoordinator.h"
#include "ClipContextMenu.h"
#include "ClipboardMonitor.h"
#include "ClipboardStore.h"
#include "MeetingRecorder.h"
#include "NotchController.h"
#include "NotchModel.h"
#include "NotesStore.h"
#include "Pasteboard.h"
#include "ScreenRecorder.h"
#include "Speech.h"
#include "TranslateViewModel.h"
#include "Translator.h"
#include "fake/FakeAccessibility.h"
#include "fake/FakeGlobalInputMonitor.h"
#include "fake/FakeKeySynth.h"
#include "fake/FakePanelWindowHints.h"
#include "fake/FakeSpeechSynthesizer.h"
#include "fake/FakeWindowFocus.h"
#include "fake/FakeWorkspace.h"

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
    ScreenRecorder screenRecorder;
    MeetingRecorder meetingRecorder;
    CaptureCoordinator capture;
    FakePanelWindowHints hints;
    FakeGlobalInputMonitor input;
    FakeKeySynth keys;
    FakeWindowFocus focus;
    FakeAccessibility accessibility;
    FakeWorkspace workspace;
    qint64 now = 0;

    NotchFixture()
    {
        input.pointer = {-10000, -10000};
        accessibility.trusted = true;
    }

    NotchModel* newModel()
    {
        return new NotchModel(
            new TranslateViewModel(translator, speech, settings, notes, pasteboard));
    }
    // What the rename dialog answers, and what it was asked.
    std::optional<QString> nameAnswer;
    QStringList askedNames;

    std::unique_ptr<NotchController> newController()
    {
        NotchController::Services services{settings,       clips,
                                           notes,          pasteboard,
                                           screenRecorder, meetingRecorder,
                                           capture,        hints,
                                           input,          keys,
                                           focus,          accessibility,
                                           workspace,      [this] { return now; }};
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

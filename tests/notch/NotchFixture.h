#pragma once

#include "AppSettings.h"
#include "CaptureCoordinator.h"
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
#include "fake/FakePanelWindowHints.h"
#include "fake/FakeSpeechSynthesizer.h"

#include <QGuiApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <memory>

// Everything the notch talks to, private to one test: a data folder, settings, the clip
// history, a translator that reaches nothing, the recorders and the window system.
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
    QPoint mouse{-10000, -10000};

    NotchModel* newModel()
    {
        return new NotchModel(
            new TranslateViewModel(translator, speech, settings, notes, pasteboard));
    }
    std::unique_ptr<NotchController> newController()
    {
        NotchController::Services services{
            settings, clips, screenRecorder,          meetingRecorder,
            capture,  hints, [this] { return mouse; }};
        return std::make_unique<NotchController>(services, newModel());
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

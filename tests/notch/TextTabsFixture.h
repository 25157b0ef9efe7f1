#pragma once

#include "clipboard/NotesStore.h"
#include "clipboard/Pasteboard.h"
#include "core/AppSettings.h"
#include "notch/NotchModel.h"
#include "support/fake/FakeMainQueue.h"
#include "support/fake/FakeSpeechSynthesizer.h"
#include "translate/Speech.h"
#include "translate/TranslateViewModel.h"
#include "translate/Translator.h"

#include <QGuiApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <memory>

// What the notes and translate tabs talk to, private to one test: a data folder with
// the notes file, settings, the clipboard and a translator at `serviceBase`.
struct TextTabsFixture {
    explicit TextTabsFixture(const QUrl& serviceBase = QUrl(QStringLiteral("http://127.0.0.1:9")))
        : translator(serviceBase, AppLanguage::en)
    {
    }

    QTemporaryDir dir;
    AppSettings settings{
        std::make_unique<QSettings>(dir.filePath("settings.conf"), QSettings::IniFormat), {}};
    Pasteboard pasteboard{QGuiApplication::clipboard()};
    // Port 9 on loopback by default: no answer ever comes, and nothing leaves the machine.
    Translator translator;
    FakeSpeechSynthesizer synth;
    Speech speech{synth};
    NotesStore notes{dir.filePath("notes.json")};
    FakeMainQueue queue;
    std::unique_ptr<NotchModel> model{new NotchModel(
        new TranslateViewModel(translator, speech, settings, notes, pasteboard), queue)};
};

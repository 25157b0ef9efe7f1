#pragma once

#include "clipboard/NotesStore.h"
#include "clipboard/Pasteboard.h"
#include "core/AppSettings.h"
#include "support/TestSupport.h"
#include "support/fake/FakeAccessibility.h"
#include "support/fake/FakeMainQueue.h"
#include "support/fake/FakePanelWindowHints.h"
#include "support/fake/FakeSpeechSynthesizer.h"
#include "translate/LoopbackHttpServer.h"
#include "translate/Speech.h"
#include "translate/TranslateController.h"
#include "translate/TranslatePopupView.h"
#include "translate/TranslateResultView.h"
#include "translate/TranslateViewModel.h"
#include "translate/Translator.h"

#include <QGuiApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>
#include <memory>

// Everything the translation views talk to, private to one test: settings, a translation
// service on loopback, speech, notes, the clipboard, accessibility, a main queue on a
// clock of the test's own, the window system and one 1920 × 1080 screen with a 25 high
// top panel.
struct PopupFixture {
    using Response = LoopbackHttpServer::Response;

    PopupFixture()
    {
        // Texts in `answers` get that answer; any other text "<target>:<text>" from English.
        server.respond = [this](const LoopbackHttpServer::Request& r) {
            const QString text = r.formFields().value(0).second;
            if (auto it = answers.constFind(text); it != answers.cend())
                return *it;
            return answer(QJsonObject{
                {"sentences",
                    QJsonArray{QJsonObject{{"trans", r.queryValues("tl").value(0) + u':' + text}}}},
                {"src", "en"}});
        };
    }

    static Response answer(const QJsonObject& body, int delayMs = 0)
    {
        return {200, QJsonDocument(body).toJson(), false, delayMs};
    }
    static Response silence() { return {200, {}, true, 0}; }
    static Response failure() { return {500, "down", false, 0}; }

    // An answer with a transliteration on both sides, `entries` dictionary entries of
    // `terms` terms each and `definitions` definitions of one part of speech.
    static Response fullAnswer(const QString& translated, int entries, int terms, int definitions)
    {
        QJsonArray dict;
        for (int e = 0; e < entries; ++e) {
            QJsonArray list;
            for (int t = 0; t < terms; ++t)
                list.append(QStringLiteral("term%1.%2").arg(e).arg(t));
            dict.append(QJsonObject{{"pos", e % 2 ? "verb" : "noun"}, {"terms", list}});
        }
        QJsonArray glosses;
        for (int d = 0; d < definitions; ++d) {
            QJsonObject gloss{{"gloss", QStringLiteral("gloss %1").arg(d)}};
            if (d == 0)
                gloss.insert("example", "an example");
            glosses.append(gloss);
        }
        return answer(QJsonObject{
            {"sentences",
                QJsonArray{QJsonObject{{"trans", translated}, {"translit", "sin chao"}},
                    QJsonObject{{"src_translit", "heh-loh"}}}},
            {"src", "en"},
            {"dict", dict},
            {"definitions", QJsonArray{QJsonObject{{"pos", "noun"}, {"entry", glosses}}}},
        });
    }

    TranslateViewModel* newViewModel()
    {
        return new TranslateViewModel(translator, speech, settings, notes, pasteboard);
    }
    TranslateResultView::Services resultServices()
    {
        return {speech, pasteboard, accessibility, queue};
    }
    TranslatePopupView::Services popupServices()
    {
        return {resultServices(), hints, [this](const QUrl& url) { opened.append(url); }};
    }
    TranslateController::Services controllerServices()
    {
        return {settings, speech, popupServices(), [this] { return screens; }};
    }

    // Waits for the running translation to end.
    static bool settled(const TranslateViewModel& vm)
    {
        return waitUntil([&] { return !vm.loading(); });
    }

    QTemporaryDir dir;
    AppSettings settings{
        std::make_unique<QSettings>(dir.filePath("settings.conf"), QSettings::IniFormat), {}};
    Pasteboard pasteboard{QGuiApplication::clipboard()};
    LoopbackHttpServer server;
    QHash<QString, Response> answers;
    Translator translator{server.baseUrl(), AppLanguage::en};
    FakeSpeechSynthesizer synth;
    Speech speech{synth};
    NotesStore notes{dir.filePath("notes.json")};
    FakeAccessibility accessibility;
    FakeMainQueue queue;
    FakePanelWindowHints hints;
    QList<QUrl> opened;
    QList<ScreenArea> screens{{QRectF(0, 0, 1920, 1080), QRectF(0, 25, 1920, 1055)}};
};

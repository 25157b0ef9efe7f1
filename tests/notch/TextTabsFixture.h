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

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <functional>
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

// A text of `size` code units: lines of `lineLength` (one line when 0), of words where
// `blanks` is set and else one unbroken run, the hardest to lay out. A character outside
// the basic plane recurs in it, so that a cut between its halves would show.
inline QString longText(qsizetype size, int lineLength, bool blanks)
{
    // A mathematical letter is a letter to line breaking, not a place to break as an emoji is.
    const QString unit = blanks ? QStringLiteral("lorem 😀 ipsum ") : QStringLiteral("abcdefghi𝒳");
    QString text;
    text.reserve(size + 1);
    qsizetype at = 0;
    qsizetype line = 0;
    while (text.size() < size) {
        if (lineLength > 0 && line >= lineLength) {
            text += u'\n';
            line = 0;
            continue;
        }
        const qsizetype n = unit.at(at).isHighSurrogate() ? 2 : 1;
        text += QStringView(unit).sliced(at, n);
        at = (at + n) % unit.size();
        line += n;
    }
    return text;
}

// How long the longest of `steps` held the GUI thread, in ms; each is timed alone, and
// the events it left are handled as part of it.
inline qint64 longestStep(std::initializer_list<std::function<void()>> steps)
{
    qint64 longest = 0;
    for (const auto& step : steps) {
        QElapsedTimer timer;
        timer.start();
        step();
        QCoreApplication::processEvents();
        longest = std::max(longest, timer.elapsed());
    }
    return longest;
}

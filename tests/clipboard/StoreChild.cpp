// A child process for the crash and quit tests. In the data folder given as the first
// argument it either adds large text clips forever, at uneven pace so that some saves
// fire and some are pushed back ("loop"), or adds one clip and one note and quits at
// once, before any debounced save is due ("quit").
#include "clipboard/ClipboardMonitor.h"
#include "clipboard/ClipboardStore.h"
#include "clipboard/NotesStore.h"
#include "clipboard/Pasteboard.h"
#include "core/AppSettings.h"

#include <QGuiApplication>
#include <QRandomGenerator>
#include <QSettings>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const QString dir = QString::fromLocal8Bit(argv[1]);
    const QString mode = QString::fromLocal8Bit(argv[2]);
    auto settings = std::make_unique<QSettings>(dir + "/settings.conf", QSettings::IniFormat);
    settings->setValue("historyLimit", 1000000);
    AppSettings appSettings(std::move(settings), {});
    Pasteboard pasteboard(QGuiApplication::clipboard());
    ClipboardMonitor monitor(pasteboard);
    ClipboardStore store(dir, appSettings, monitor, pasteboard);
    NotesStore notes(dir + "/notes.json");

    const auto clipNumber = [](int n) {
        const QString text = QStringLiteral("clip-%1|").arg(n) + QString(20000, u'x');
        return ClipItem{.id = QUuid::createUuid(),
            .kind = ClipKind::text,
            .text = text,
            .date = QDateTime::currentDateTimeUtc(),
            .byteSize = text.size()};
    };

    if (mode == "quit") {
        store.add(clipNumber(0));
        notes.setNotes({Note::make("written on quit")});
        notes.scheduleSave();
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
        return app.exec();
    }

    int next = store.items().size();
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        store.add(clipNumber(next++));
        std::printf("%d\n", next);
        std::fflush(stdout);
        // Mostly quick bursts, sometimes a pause long enough for the save to fire.
        timer.start(QRandomGenerator::global()->bounded(4) == 0 ? 650 : 15);
    });
    timer.start(0);
    return app.exec();
}

#include "app/AppServices.h"

#include "app/AppDelegate.h"
#include "clipboard/ClipItem.h"
#include "clipboard/ClipboardMonitor.h"
#include "clipboard/ClipboardStore.h"
#include "clipboard/Note.h"
#include "clipboard/NotesStore.h"
#include "clipboard/OCR.h"
#include "clipboard/Pasteboard.h"
#include "core/AppSettings.h"
#include "core/MainQueue.h"
#include "core/MeetingStatus.h"
#include "core/Notifier.h"
#include "core/RecordingStatus.h"
#include "core/Shortcuts.h"
#include "core/StoreFile.h"
#include "platform/Accessibility.h"
#include "platform/GlobalHotKeys.h"
#include "platform/GlobalInputMonitor.h"
#include "platform/KeySynth.h"
#include "platform/TextRecognizer.h"
#include "support/TestSupport.h"
#include "support/fake/FakeAccessibility.h"
#include "support/fake/FakeAutostart.h"
#include "support/fake/FakeGlobalHotKeys.h"
#include "translate/SelectionReader.h"
#include "translate/Speech.h"
#include "translate/Translator.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QSignalSpy>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace
{

// The threads this process runs right now, as "id name".
QSet<QString> liveThreads()
{
    QSet<QString> threads;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& id : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(id + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly))
            threads.insert(id + u' ' + QString::fromUtf8(comm.readAll().trimmed()));
    }
    return threads;
}

} // namespace

TEST(AppServices, SharedFindsTheServicesWhileTheyLive)
{
    AppServices services;
    EXPECT_EQ(&AppSettings::shared(), &services.settings);
    EXPECT_EQ(&Shortcuts::shared(), &services.shortcuts);
    EXPECT_EQ(&MainQueue::shared(), &services.mainQueue);
    EXPECT_EQ(&ClipboardStore::shared(), &services.clipboardStore);
    EXPECT_EQ(&ClipboardMonitor::shared(), &services.clipboardMonitor);
    EXPECT_EQ(&Speech::shared(), &services.speech);
    EXPECT_EQ(&KeySynth::shared(), &services.keySynth);
    EXPECT_EQ(&Accessibility::shared(), &services.accessibility);
    // Services are built on each other, not on copies of their own.
    EXPECT_EQ(&services.speech.synth(), &services.speechSynthesizer);
    EXPECT_EQ(&services.shortcuts.database(), &services.settings.database());
}

TEST(AppServices, SharedNeverMakesAService)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(AppSettings::shared(), "AppSettings::shared\\(\\) was asked while no AppSettings");
    {
        AppServices services;
    }
    EXPECT_DEATH(ClipboardStore::shared(), "ClipboardStore::shared\\(\\) was asked");
    EXPECT_DEATH(TextRecognizer::shared(), "TextRecognizer::shared\\(\\) was asked");
    EXPECT_DEATH(
        {
            AppServices services;
            AppServices another;
        },
        "A second DesktopEntries");
}

TEST(AppServices, EverythingEndsBeforeTheApplicationObject)
{
    // Threads that Qt starts once per process (the session bus connection's) belong to
    // the process, not to the services: one round first, so that they are counted before.
    {
        AppServices warmUp;
    }
    const QSet<QString> before = liveThreads();

    auto services = std::make_unique<AppServices>();
    EXPECT_GT(registeredServiceCount(), 0);
    QList<QPointer<QObject>> watched;
    for (QObject* service : std::initializer_list<QObject*>{&services->settings,
             &services->shortcuts, &services->notifier, &services->recordingStatus,
             &services->meetingStatus, &services->pasteboard, &services->ocr,
             &services->clipboardMonitor, &services->clipboardStore, &services->notesStore,
             &services->translator, &services->selectionReader, &services->keySynth,
             &services->globalHotKeys, &services->globalInputMonitor})
        watched.append(service);

    // Both stores write on threads of their own, which stay up, idle, after a write.
    int saves = 0;
    QObject::connect(&services->clipboardStore, &ClipboardStore::saved, [&] { ++saves; });
    QObject::connect(&services->notesStore, &NotesStore::saved, [&] { ++saves; });
    services->clipboardStore.add(ClipItem{.id = QUuid::createUuid(),
        .kind = ClipKind::text,
        .text = QStringLiteral("kept"),
        .date = QDateTime::currentDateTimeUtc(),
        .byteSize = 4});
    services->notesStore.setNotes({Note::make(QStringLiteral("a note"))});
    services->notesStore.scheduleSave();
    ASSERT_TRUE(waitUntil([&] { return saves == 2; }));
    EXPECT_GE(liveThreads().size(), before.size() + 2);

    services.reset();

    ASSERT_NE(QCoreApplication::instance(), nullptr);
    EXPECT_EQ(registeredServiceCount(), 0);
    for (const QPointer<QObject>& service : watched)
        EXPECT_TRUE(service.isNull());
    EXPECT_EQ(QThreadPool::globalInstance()->activeThreadCount(), 0);
    // Idle threads of Qt's shared pool belong to the process, however many the services'
    // jobs happened to need at once: the pool lets them go here.
    QThreadPool::globalInstance()->waitForDone();
    // A joined thread's system thread is gone a moment after the join returns. Threads of
    // the process that were up before may end meanwhile; none may be left over.
    QSet<QString> after;
    EXPECT_TRUE(waitUntil([&] { return ((after = liveThreads()) - before).isEmpty(); }, 2000))
        << "left running: " << QStringList((after - before).values()).join(u',').toStdString();
}

TEST(AppServices, DamagedStoredEntriesAreToldOnceSomethingListens)
{
    const QString folder = AppSettings::appSupportDirectory();
    const auto removeStores = [&folder] {
        QDir dir(folder);
        for (const QString& name :
            dir.entryList({QStringLiteral("clips.json*"), QStringLiteral("notes.json*")}))
            dir.remove(name);
    };
    removeStores();
    const auto write = [&folder](const char* name, const QByteArray& data) {
        QFile file(folder + u'/' + QLatin1StringView(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    };
    write("clips.json",
        R"([{"id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","kind":"text","text":"a",)"
        R"("date":"2024-03-05T07:08:09Z","pinned":false,"byteSize":1,"copyCount":1},7,{}])");
    write("notes.json", R"([{"body":"no id"}])");
    {
        AppServices services;
        ASSERT_TRUE(waitUntil([&] { return services.clipboardStore.isLoaded(); }));
        EXPECT_EQ(services.clipboardStore.items().size(), 1);
        QCoreApplication::processEvents();
        // Nothing shows toasts until the notch listens.
        QSignalSpy toasts(&services.notifier, &Notifier::flashed);
        ASSERT_TRUE(waitUntil([&] { return toasts.count() > 0; }));
        QCoreApplication::processEvents();
        ASSERT_EQ(toasts.count(), 1);
        EXPECT_EQ(toasts.at(0).at(0).toString(), StoreFile::unreadableEntriesMessage(3));
    }
    removeStores();

    // A history none of which reads is named by where it was kept.
    write("clips.json", QByteArray(64, '\0'));
    {
        AppServices services;
        ASSERT_TRUE(waitUntil([&] { return services.clipboardStore.isLoaded(); }));
        EXPECT_TRUE(services.clipboardStore.items().isEmpty());
        const QString keptAt = services.clipboardStore.unreadableFileKeptAt();
        ASSERT_TRUE(keptAt.startsWith(folder + QStringLiteral("/clips.json.corrupt-")));
        QCoreApplication::processEvents();
        QSignalSpy toasts(&services.notifier, &Notifier::flashed);
        ASSERT_TRUE(waitUntil([&] { return toasts.count() > 0; }));
        QCoreApplication::processEvents();
        ASSERT_EQ(toasts.count(), 1);
        EXPECT_EQ(toasts.at(0).at(0).toString(), StoreFile::unreadableFilesMessage({keptAt}));
        EXPECT_TRUE(toasts.at(0).at(0).toString().contains(QFileInfo(keptAt).fileName()));
    }
    removeStores();
}

TEST(AppServices, AHistoryLeftForTheLaunchIsReadOnceTheDelegateHasLaunched)
{
    const QString path = AppSettings::appSupportDirectory() + QStringLiteral("/clips.json");
    QFile::remove(path);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"([{"id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","kind":"text","text":"kept",)"
                   R"("date":"2024-03-05T07:08:09Z","pinned":false,"byteSize":4,"copyCount":1}])");
    }
    {
        AppServices services(AppServices::HistoryLoad::whenAsked);
        QCoreApplication::processEvents();
        EXPECT_FALSE(services.clipboardStore.isLoaded());
        FakeAccessibility accessibility;
        FakeGlobalHotKeys hotKeys;
        FakeAutostart autostart;
        AppDelegate delegate(
            services, {accessibility, services.settings, services.shortcuts, hotKeys, autostart});
        delegate.applicationDidFinishLaunching();
        ASSERT_TRUE(waitUntil([&] { return services.clipboardStore.isLoaded(); }));
        ASSERT_EQ(services.clipboardStore.items().size(), 1);
        EXPECT_EQ(services.clipboardStore.items().first().text, QStringLiteral("kept"));
    }
    QFile::remove(path);
}

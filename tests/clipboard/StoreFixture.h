#pragma once

#include "clipboard/ClipboardMonitor.h"
#include "clipboard/ClipboardStore.h"
#include "clipboard/NotesStore.h"
#include "clipboard/Pasteboard.h"
#include "core/AppSettings.h"
#include "support/fake/FakeMainQueue.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <memory>

// A data folder of its own with the history's collaborators, for one test. The stores'
// saves wait on `queue`, which the test moves.
struct StoreFixture {
    QTemporaryDir dir;
    FakeMainQueue queue;
    AppSettings settings{
        std::make_unique<QSettings>(dir.filePath("settings.conf"), QSettings::IniFormat), {}};
    Pasteboard pasteboard{QGuiApplication::clipboard()};
    ClipboardMonitor monitor{pasteboard};

    std::unique_ptr<ClipboardStore> clipStore()
    {
        return std::make_unique<ClipboardStore>(
            dir.path(), settings, monitor, pasteboard, ClipboardStore::Loading::now, &queue);
    }
    std::unique_ptr<NotesStore> notesStore()
    {
        return std::make_unique<NotesStore>(dir.filePath("notes.json"), &queue);
    }
    QString clipsPath() const { return dir.filePath("clips.json"); }
    QByteArray read(const QString& path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void write(const QString& path, const QByteArray& data) const
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(data);
    }
    QStringList setAside(const QString& name) const
    {
        return QDir(dir.path()).entryList({name + ".corrupt-*"}, QDir::Files);
    }
};

#pragma once

#include "app/HotKeyRegistry.h"
#include "core/Shortcuts.h"

#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A registry over its own settings file and the given hot keys, with a handler for every
// action that notes which one fired, and the warnings of the test collected in `log`.
template <typename Keys> class HotKeyRegistryFixture : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QSettings settings{dir.filePath(QStringLiteral("Velmoratix.conf")), QSettings::IniFormat};
    Shortcuts shortcuts{settings};
    Keys keys;
    HotKeyRegistry registry{shortcuts, keys};
    QList<ShortcutAction> fired;
    static inline QStringList log;

    void SetUp() override
    {
        for (ShortcutAction a : ShortcutActions::allCases())
            registry.setHandler(a, [this, a] { fired << a; });
        log.clear();
        qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& message) { log << message; });
    }
    void TearDown() override { qInstallMessageHandler(nullptr); }
};

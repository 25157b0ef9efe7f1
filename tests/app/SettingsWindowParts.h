#pragma once

#include "app/SettingsView.h"
#include "clipboard/ClipboardMonitor.h"
#include "clipboard/ClipboardStore.h"
#include "clipboard/Pasteboard.h"
#include "core/AppSettings.h"
#include "core/Shortcuts.h"
#include "platform/DesktopEntries.h"
#include "support/fake/FakeAccessibility.h"
#include "support/fake/FakeGlobalHotKeys.h"

#include <QGuiApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <memory>

// What a settings window is built on, each piece of its own in a temporary folder: the
// settings and shortcuts files, the hot keys and accessibility doubles, the clipboard
// history and the applications folder. The autostart entry is the test's choice.
struct SettingsWindowParts {
    SettingsView::Services services(Autostart& autostart, std::function<bool()> canCapture,
        std::function<void()> relaunch, std::function<void()> quit,
        AppLanguage language = AppLanguage::en)
    {
        return SettingsView::Services{settings, shortcuts, hotKeys, accessibility, autostart,
            *clips, applications, language, std::move(canCapture), std::move(relaunch),
            std::move(quit)};
    }

    QTemporaryDir dir;
    AppSettings settings{
        std::make_unique<QSettings>(dir.filePath("settings.conf"), QSettings::IniFormat), {}};
    QSettings shortcutsDb{dir.filePath("shortcuts.conf"), QSettings::IniFormat};
    Shortcuts shortcuts{shortcutsDb};
    FakeGlobalHotKeys hotKeys;
    FakeAccessibility accessibility;
    Pasteboard pasteboard{QGuiApplication::clipboard()};
    ClipboardMonitor monitor{pasteboard};
    std::unique_ptr<ClipboardStore> clips
        = std::make_unique<ClipboardStore>(dir.path(), settings, monitor, pasteboard);
    DesktopEntries applications{{dir.filePath("applications")}};
};

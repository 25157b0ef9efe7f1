#include "translate/SelectionTestSupport.h"

#include "core/DebugLog.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSettings>
#include <QUuid>

FakeDesktop::FakeDesktop()
    : settings(std::make_unique<QSettings>(dir.filePath("settings.conf"), QSettings::IniFormat), {})
    , pasteboard(QGuiApplication::clipboard())
    , history(pasteboard)
    , reader({tree, accessibility, front, primary, keys, pasteboard, history, queue, kOwnPid})
{
    accessibility.trusted = true;
    front.app = FrontApp{QStringLiteral("gedit"), kEditorPid, QStringLiteral("Text Editor")};
    field = FakeAccessibleTree::make(QStringLiteral("text"), QRect(0, 0, 800, 600));
    window = FakeAccessibleTree::make(QStringLiteral("frame"), QRect(0, 0, 800, 600), {field});
    tree.windows.insert(kEditorPid, window);
    tree.focused.insert(kEditorPid, field);
    QGuiApplication::clipboard()->clear();
}

LogWatch::LogWatch()
    : marker_(QStringLiteral("-- test ") + QUuid::createUuid().toString())
{
    debugLog(marker_);
}

QStringList LogWatch::lines() const
{
    const QStringList all = debugLogLines();
    const qsizetype at = all.lastIndexOf(marker_);
    return at < 0 ? all : all.mid(at + 1);
}

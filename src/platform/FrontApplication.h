#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class DesktopEntries;

// A program as one of its X windows names it: its WM_CLASS instance and class, and its
// process. Empty where the window names nothing. A client none of whose windows names
// itself is named by its process instead (`byProcess`): its executable's file name as the
// class and its short command name as the instance, which name an application only where
// an installed one goes by them (a copy tool run from a terminal names none).
struct WindowProgram {
    QString instance;
    QString windowClass;
    qint64 pid = 0;
    bool byProcess = false;

    bool isNamed() const { return !windowClass.isEmpty(); }
    bool operator==(const WindowProgram&) const = default;
};

// The application that owns the active window. `id` is the WM_CLASS class, which is
// how the rest of the program identifies other programs.
struct FrontApp {
    QString id;
    qint64 pid = 0;
    QString name;
    // Every name it goes by besides `id`: the WM_CLASS instance and the desktop ids and
    // StartupWMClass values of its .desktop entries.
    QStringList aliases = {};

    // Whether a list of applications (as the settings keep them: desktop ids, or the
    // WM_CLASS of older lists) names this one, in any case.
    bool isListedIn(const QStringList& list) const;

    bool operator==(const FrontApp&) const = default;
};

class FrontApplication
{
public:
    virtual ~FrontApplication() = default;

    // The application in front right now, or nothing when there is no active window, the
    // window named active is closed or gone, or there is no display.
    virtual std::optional<FrontApp> current() = 0;

    static FrontApplication& shared();

    // Whether the keyboard focus is in a window of this program's own connection, as the
    // display server has it now (the toolkit hears of a change a moment later).
    virtual bool keyboardIsOurs() { return false; }
    // The application a window names, as current() would name it had that window been in
    // front; one with an empty id where a program named by its process is no installed
    // application.
    virtual FrontApp application(const WindowProgram& program);

    // Whether `name` (a WM_CLASS, an executable's or a command's name) is that of an
    // interpreter or a shell (python3.11, perl, node, java, sh, bash and the like): it runs
    // whatever script made the copy and names no program of its own.
    static bool isInterpreter(const QString& name);

    // The application of a window with that WM_CLASS, named and aliased through the
    // .desktop entries; an entry hidden from menus lends it no name.
    static FrontApp fromWindowClass(
        const QString& instance, const QString& windowClass, DesktopEntries& entries);

    // The implementation for this system. The services object makes the one instance
    // and owns it; shared() finds it.
    static std::unique_ptr<FrontApplication> create(DesktopEntries& entries);
};

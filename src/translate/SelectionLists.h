#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The fixed lists of programs and element roles that the selection code treats apart.
// Programs are named by their WM_CLASS class; roles by AT-SPI's role names.
namespace SelectionLists
{

struct Entry {
    QStringList linuxIds;
};

// Programs whose selection is never read: lock screens and greeters, credential and
// polkit prompts, pinentry, password and key managers.
const QList<Entry>& secureApplications();
// Terminals: Ctrl+C interrupts the program they run, and Ctrl+V types a control
// character into it. They paste with Ctrl+Shift+V, except those of selectionTerminals().
const QList<Entry>& terminals();
// xterm and its kin, which paste with Shift+Insert, and paste the PRIMARY selection.
const QList<Entry>& selectionTerminals();
// Programs that never get a synthetic copy: file managers, panels and docks, the desktop,
// and terminals.
const QList<Entry>& noCopyApplications();
// Roles under which no copy is tried and a drag is no text selection.
const QList<Entry>& nonTextRoles();

// Class spellings vary between versions of a program ("KeePassXC", "keepassxc"), so
// program names match without regard to case; roles match exactly.
bool matches(const QList<Entry>& entries, const QString& appId);
bool isSecure(const QString& appId);
bool isNoCopy(const QString& appId);
bool isTerminal(const QString& appId);
bool pastesSelection(const QString& appId);
bool isNonTextRole(const QString& role);

} // namespace SelectionLists

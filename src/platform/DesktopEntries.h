#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// One installed application as its .desktop file describes it.
struct DesktopEntry {
    QString id; // desktop file id, without ".desktop"
    QString path;
    QString name; // localised Name
    QString icon; // theme icon name or absolute path
    QString exec;
    QString wmClass; // StartupWMClass, may be empty
    bool noDisplay = false;

    // The WM_CLASS the application's windows are expected to carry.
    QString appId() const { return wmClass.isEmpty() ? id : wmClass; }
};

// The .desktop entries of the XDG application folders. Folders earlier in the list
// shadow entries of the same id in later ones, as the XDG menu rules say.
class DesktopEntries
{
public:
    explicit DesktopEntries(QStringList applicationDirs);
    static DesktopEntries& shared();
    // The implementation for this system. The services object makes the one instance
    // and owns it; shared() finds it.
    static std::unique_ptr<DesktopEntries> create();

    // Entry whose StartupWMClass, or else whose id, matches `appId` (case-insensitive); a
    // reverse-DNS id (three dotted parts or more, none starting with a digit) also by its
    // last part, any other id only whole.
    std::optional<DesktopEntry> findByAppId(const QString& appId);
    // Every name a window's application goes by: the window's own names (WM_CLASS
    // instance and class) followed by the id and StartupWMClass of each entry that one
    // of them names, by StartupWMClass or id as findByAppId() matches them, in any
    // case. A list of applications kept by desktop id therefore matches the window of
    // any of them. Empty and repeated names are dropped.
    QStringList namesOf(const QStringList& windowNames);
    QList<DesktopEntry> all();

    // Reads one file; nothing when it is not an application entry that should be shown.
    static std::optional<DesktopEntry> parse(
        const QString& path, const QString& id, const QString& localeName);

private:
    void refreshIfChanged();

    QStringList dirs_;
    QList<QDateTime> stamps_;
    QList<DesktopEntry> entries_;
    bool loaded_ = false;
};

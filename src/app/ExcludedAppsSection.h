#pragma once

#include <QGroupBox>

class AppSettings;
class DesktopEntries;
class QLabel;
class QVBoxLayout;

// The applications whose copies and selections are ignored: one row per excluded
// application (icon, name, remove button), and a button that picks more from the
// installed applications. Every change is written at once. Main thread only.
class ExcludedAppsSection : public QGroupBox
{
    Q_OBJECT

public:
    ExcludedAppsSection(
        AppSettings& settings, DesktopEntries& applications, QWidget* parent = nullptr);

    // Appends each id not excluded yet, in order, and writes the list once.
    void addApplications(const QStringList& ids);
    // Removes every occurrence of the id.
    void removeApplication(const QString& id);
    // The installed application's name, or the id itself when none has it.
    QString displayName(const QString& id) const;

private:
    void pickApplications();
    void rebuildRows();

    AppSettings& settings_;
    DesktopEntries& applications_;
    QLabel* empty_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
};

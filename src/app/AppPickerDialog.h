#pragma once

#include <QDialog>

class DesktopEntries;
class QListWidget;

// Lists the installed applications (their desktop entries) for the user to choose one
// or more; the chosen ones are given by the WM_CLASS id their windows carry.
class AppPickerDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AppPickerDialog(DesktopEntries& applications, QWidget* parent = nullptr);

    QListWidget* list() const { return list_; }
    // The ids of the selected entries, in list order.
    QStringList chosenIds() const;

private:
    QListWidget* list_;
};

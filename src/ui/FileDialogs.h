#pragma once

#include <QString>
#include <QStringList>

class QFileDialog;
class QWidget;

// The file choosers of the program's windows. Where the platform theme offers the
// desktop's own dialog (the file chooser portal, GTK) that one is shown; otherwise Qt's
// dialog, in the same dark colours as the window it belongs to. Each opens over `parent`,
// the window that asks, centred on it; one asked for by no window (the tray's items) opens
// on its own. Both answer an empty text when the user cancels.
namespace FileDialogs
{

QString openFile(
    QWidget* parent, const QString& title, const QString& folder, const QString& filter);
// `proposed` is the suggested path: its folder is opened and its name filled in. A name
// typed without an extension of the dialog's types gets the one of the type chosen, before
// the dialog asks whether to replace a file of that name.
QString saveFile(
    QWidget* parent, const QString& title, const QString& proposed, const QString& filter);

// Readies Qt's own dialog before it is shown: the window's dark colours, sizes and dates as
// the interface language writes them, and columns and places wide enough for their texts.
// A desktop dialog only takes the colours.
void prepare(QFileDialog& dialog);

// The extensions a type of the dialog names, in order: "JPEG (*.jpg *.jpeg)" → jpg, jpeg.
QStringList filterSuffixes(const QString& nameFilter);

// `path` with the first extension of `nameFilter` ("HEIC (*.heic)") unless its name already
// ends in one of `known` (any case): "shot" and "v1.2" get it, "shot.JPG" keeps its own.
QString withFilterSuffix(const QString& path, const QString& nameFilter, const QStringList& known);

} // namespace FileDialogs

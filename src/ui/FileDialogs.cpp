#include "ui/FileDialogs.h"

#include "ui/Theme.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>

namespace FileDialogs
{
namespace
{

QString run(QFileDialog& dialog)
{
    // A desktop dialog ignores these colours; Qt's own takes them instead of the light
    // default of the application.
    dialog.setPalette(Theme::darkPalette());
    // Qt's own dialog gives its Size, Type and Date columns widths made for English; other
    // languages' words and dates were cut off. Each column takes its contents' width and
    // the name takes what is left.
    if (auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = tree->header();
        header->setStretchLastSection(false);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

} // namespace

QString openFile(
    QWidget* parent, const QString& title, const QString& folder, const QString& filter)
{
    QFileDialog dialog(parent, title, folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return run(dialog);
}

QString saveFile(
    QWidget* parent, const QString& title, const QString& proposed, const QString& filter)
{
    QFileDialog dialog(parent, title, proposed, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    return run(dialog);
}

} // namespace FileDialogs

#include "ui/FileDialogs.h"

#include "core/CountText.h"
#include "core/LocaleFormats.h"
#include "ui/Theme.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QListView>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSplitter>
#include <QTreeView>

namespace FileDialogs
{
namespace
{

// Qt's dialog writes sizes and dates as the session's locale does; these are written as
// the program writes them everywhere (LocaleFormats): the interface language's words in
// the forms of the session's LC_TIME and LC_NUMERIC.
class InterfaceLocaleColumns : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || !index.isValid())
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        switch (index.column()) {
        case 1:
            if (files->isDir(source))
                break;
            return dataSizeText(files->size(source), 2, QLocale::DataSizeIecFormat);
        case 3:
            return LocaleFormats::shared().shortDateTime(files->lastModified(source));
        default:
            break;
        }
        return QIdentityProxyModel::data(index, role);
    }

    // The view sorts through its model: the file system model does the sorting.
    void sort(int column, Qt::SortOrder order) override { sourceModel()->sort(column, order); }
};

} // namespace

void prepare(QFileDialog& dialog)
{
    // A desktop dialog ignores these colours; Qt's own takes them instead of the light
    // default of the application.
    dialog.setPalette(Theme::darkPalette());
    dialog.setProxyModel(new InterfaceLocaleColumns(&dialog));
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
    // The places on the left are as wide as their longest name ("Ordinateur").
    auto* places = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
    auto* splitter = dialog.findChild<QSplitter*>(QStringLiteral("splitter"));
    if (places && splitter && splitter->count() == 2) {
        const int needed = places->sizeHintForColumn(0) + 2 * places->frameWidth()
            + places->verticalScrollBar()->sizeHint().width();
        places->setMinimumWidth(needed);
        const QList<int> sizes = splitter->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        if (sizes.value(0) < needed && total > needed)
            splitter->setSizes({needed, total - needed});
    }
}

namespace
{

QString run(QFileDialog& dialog)
{
    prepare(dialog);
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
    const QString path = run(dialog);
    return path.isEmpty() ? path : withFilterSuffix(path, dialog.selectedNameFilter());
}

QString withFilterSuffix(const QString& path, const QString& nameFilter)
{
    if (!QFileInfo(path).suffix().isEmpty())
        return path;
    static const QRegularExpression firstGlob(QStringLiteral("\\*\\.([A-Za-z0-9]+)"));
    const QRegularExpressionMatch match = firstGlob.match(nameFilter);
    return match.hasMatch() ? path + u'.' + match.captured(1) : path;
}

} // namespace FileDialogs

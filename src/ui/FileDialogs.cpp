#include "ui/FileDialogs.h"

#include "core/CountText.h"
#include "core/LocaleFormats.h"
#include "ui/Theme.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLineEdit>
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

QStringList filterSuffixes(const QString& nameFilter)
{
    static const QRegularExpression glob(QStringLiteral("\\*\\.([A-Za-z0-9]+)"));
    QStringList suffixes;
    for (auto it = glob.globalMatch(nameFilter); it.hasNext();)
        suffixes << it.next().captured(1);
    return suffixes;
}

QString withFilterSuffix(const QString& path, const QString& nameFilter, const QStringList& known)
{
    const QStringList suffixes = filterSuffixes(nameFilter);
    if (suffixes.isEmpty())
        return path;
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    if (!suffix.isEmpty() && known.contains(suffix, Qt::CaseInsensitive))
        return path;
    // A name that begins with its only dot (".env") is a whole name, a hidden file's.
    if (info.fileName().lastIndexOf(u'.') == 0)
        return path;
    // "v1.2" has a dot but no extension; a name ending in a dot gets its extension there.
    QString name = path;
    while (name.endsWith(u'.'))
        name.chop(1);
    return name + u'.' + suffixes.first();
}

namespace
{

// Qt's save dialog asks before it replaces a file, for the name it will answer: the name
// must carry its extension before the dialog accepts it, not after. A name without a dot
// gets the chosen type's extension from Qt itself (the default suffix, which follows the
// type chosen); one with a dot that ends in no extension of the dialog's types ("v1.2")
// gets it here, in the name field, before Qt looks for the file.
class SaveDialog : public QFileDialog
{
public:
    SaveDialog(
        QWidget* parent, const QString& title, const QString& proposed, const QString& filter)
        : QFileDialog(parent, title, proposed, filter)
    {
        setAcceptMode(QFileDialog::AcceptSave);
        setFileMode(QFileDialog::AnyFile);
        for (const QString& nameFilter : nameFilters())
            known_ << filterSuffixes(nameFilter);
        followType(selectedNameFilter());
        connect(this, &QFileDialog::filterSelected, this, &SaveDialog::followType);
    }

    // Every extension of the dialog's types.
    const QStringList& knownSuffixes() const { return known_; }

    void accept() override
    {
        // The type chosen by code (selectNameFilter) emits no filterSelected.
        followType(selectedNameFilter());
        auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (name && isVisible()) {
            const QString typed = name->text().trimmed();
            // A folder's name ("my.photos") opens that folder, as in Qt's own dialog.
            const bool folder = QFileInfo(directory().absoluteFilePath(typed)).isDir();
            if (typed.contains(u'.') && !typed.contains(u'"') && !folder) {
                const QString fixed
                    = withFilterSuffix(typed, selectedNameFilter(), knownSuffixes());
                if (fixed != typed)
                    name->setText(fixed);
            }
        }
        QFileDialog::accept();
    }

private:
    void followType(const QString& nameFilter)
    {
        setDefaultSuffix(filterSuffixes(nameFilter).value(0));
    }

    QStringList known_;
};

} // namespace

QString saveFile(
    QWidget* parent, const QString& title, const QString& proposed, const QString& filter)
{
    SaveDialog dialog(parent, title, proposed, filter);
    const QString path = run(dialog);
    // Qt's own dialog has answered the name it checked. A desktop dialog may answer a name
    // without its extension.
    return path.isEmpty()
        ? path
        : withFilterSuffix(path, dialog.selectedNameFilter(), dialog.knownSuffixes());
}

} // namespace FileDialogs

#include "app/AppPickerDialog.h"

#include "core/DisplayTexts.h"
#include "core/TextLookup.h"
#include "platform/DesktopEntries.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QVBoxLayout>

AppPickerDialog::AppPickerDialog(DesktopEntries& applications, QWidget* parent)
    : QDialog(parent)
    , list_(new QListWidget)
{
    setWindowTitle(L("Thêm ứng dụng loại trừ…"));
    resize(420, 480);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setIconSize(QSize(24, 24));

    QList<DesktopEntry> entries = applications.all();
    std::sort(entries.begin(), entries.end(), [](const DesktopEntry& a, const DesktopEntry& b) {
        return QString::localeAwareCompare(a.name, b.name) < 0;
    });
    for (const DesktopEntry& entry : std::as_const(entries)) {
        // Entries hidden from menus are helpers and handlers, not programs one copies from.
        if (entry.noDisplay)
            continue;
        auto* item = new QListWidgetItem(QIcon(appIcon(entry.appId())), entry.name, list_);
        // Kept by desktop id: windows are matched to it through the entry's names.
        item->setData(Qt::UserRole, entry.id);
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addWidget(buttons);
}

QStringList AppPickerDialog::chosenIds() const
{
    QStringList ids;
    for (int row = 0; row < list_->count(); ++row) {
        if (list_->item(row)->isSelected())
            ids.append(list_->item(row)->data(Qt::UserRole).toString());
    }
    return ids;
}

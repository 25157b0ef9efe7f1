#include "app/ExcludedAppsSection.h"

#include "app/AppPickerDialog.h"
#include "app/FormLabels.h"
#include "app/SymbolLabel.h"
#include "core/AppSettings.h"
#include "core/DisplayTexts.h"
#include "core/TextLookup.h"
#include "platform/DesktopEntries.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

ExcludedAppsSection::ExcludedAppsSection(
    AppSettings& settings, DesktopEntries& applications, QWidget* parent)
    : QGroupBox(L("Ứng dụng bỏ qua"), parent)
    , settings_(settings)
    , applications_(applications)
{
    setObjectName(QStringLiteral("excludedApps"));
    auto* layout = new QVBoxLayout(this);
    empty_ = FormLabels::text(L("Không có. Copy và bôi đen trong các ứng dụng này sẽ bị bỏ qua."));
    empty_->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(empty_);
    rows_ = new QVBoxLayout;
    layout->addLayout(rows_);
    auto* add = new QPushButton(L("Thêm ứng dụng loại trừ…"));
    add->setObjectName(QStringLiteral("addExcluded"));
    connect(add, &QPushButton::clicked, this, &ExcludedAppsSection::pickApplications);
    layout->addWidget(add, 0, Qt::AlignLeft);

    connect(&settings_, &AppSettings::excludedBundleIDsChanged, this,
        &ExcludedAppsSection::rebuildRows);
    rebuildRows();
}

QString ExcludedAppsSection::displayName(const QString& id) const
{
    const auto entry = applications_.findByAppId(id);
    return entry ? entry->name : id;
}

void ExcludedAppsSection::addApplications(const QStringList& ids)
{
    QStringList list = settings_.excludedBundleIDs();
    const qsizetype before = list.size();
    for (const QString& id : ids) {
        if (!id.isEmpty() && !list.contains(id, Qt::CaseInsensitive))
            list.append(id);
    }
    if (list.size() != before)
        settings_.setExcludedBundleIDs(list);
}

void ExcludedAppsSection::removeApplication(const QString& id)
{
    QStringList list = settings_.excludedBundleIDs();
    list.removeAll(id);
    settings_.setExcludedBundleIDs(list);
}

void ExcludedAppsSection::pickApplications()
{
    AppPickerDialog dialog(applications_, window());
    if (dialog.exec() == QDialog::Accepted)
        addApplications(dialog.chosenIds());
}

void ExcludedAppsSection::rebuildRows()
{
    while (QLayoutItem* item = rows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QStringList ids = settings_.excludedBundleIDs();
    empty_->setVisible(ids.isEmpty());
    for (const QString& id : ids) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("excluded:") + id);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        const QPixmap icon = appIcon(id);
        if (!icon.isNull()) {
            auto* image = new QLabel;
            image->setPixmap(icon.scaled(18, 18, Qt::KeepAspectRatio, Qt::SmoothTransformation));
            line->addWidget(image);
        }
        auto* name = new QLabel(displayName(id));
        name->setTextFormat(Qt::PlainText);
        line->addWidget(name, 1);
        auto* remove = new QToolButton;
        remove->setObjectName(QStringLiteral("remove"));
        remove->setAutoRaise(true);
        remove->setIcon(SymbolLabel::pixmap(QStringLiteral("minus.circle"), 16,
            palette().color(QPalette::WindowText), devicePixelRatioF()));
        // Queued: the button is deleted with its row when the list is rebuilt.
        connect(
            remove, &QToolButton::clicked, this, [this, id] { removeApplication(id); },
            Qt::QueuedConnection);
        line->addWidget(remove);
        rows_->addWidget(row);
    }
}

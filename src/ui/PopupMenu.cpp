#include "ui/PopupMenu.h"

#include "ui/HoverCursor.h"
#include "ui/Theme.h"

#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>
#include <QWidgetAction>

PopupMenu::PopupMenu(Items items, QWidget* label, QWidget* parent)
    : QAbstractButton(parent)
    , items_(std::move(items))
    , label_(label)
{
    setFocusPolicy(Qt::NoFocus);
    pointingHandOnHover(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label_);
    // The label only shows; every click belongs to the button.
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(this, &QAbstractButton::clicked, this, [this] { show(items_); });
}

std::unique_ptr<QMenu> PopupMenu::build(const QList<PopupItem>& items)
{
    auto menu = std::make_unique<QMenu>();
    fill(*menu, items);
    return menu;
}

void PopupMenu::fill(QMenu& target, const QList<PopupItem>& items)
{
    QMenu* menu = &target;
    // Qt folds runs of separators by default; two separators stay two here.
    menu->setSeparatorsCollapsible(false);
    for (const PopupItem& item : items) {
        if (item.isSeparator) {
            menu->addSeparator();
        } else if (item.isHeader) {
            // A label in the menu: it is shown but can be neither chosen nor checked.
            auto* heading = new QLabel(item.title);
            heading->setTextFormat(Qt::PlainText);
            heading->setFont(Theme::font(11, QFont::DemiBold));
            heading->setContentsMargins(10, 4, 10, 2);
            heading->setEnabled(false);
            auto* header = new QWidgetAction(menu);
            header->setDefaultWidget(heading);
            header->setText(item.title);
            header->setEnabled(false);
            menu->addAction(header);
        } else {
            // Titles are plain text: "&" is a character, not a mnemonic.
            QAction* action
                = menu->addAction(QString(item.title).replace(u'&', QStringLiteral("&&")));
            action->setCheckable(item.checked);
            action->setChecked(item.checked);
            if (item.action)
                QObject::connect(action, &QAction::triggered, menu, item.action);
        }
    }
}

void PopupMenu::show(const Items& items)
{
    const auto menu = build(items ? items() : QList<PopupItem>{});
    menu->exec(QCursor::pos());
}

QSize PopupMenu::sizeHint() const
{
    return label_->sizeHint();
}

void PopupMenu::paintEvent(QPaintEvent*)
{
    // No bezel and no pressed tint: the label is the whole look.
}

#include "notch/TopBar.h"

#include "clipboard/ClipboardStore.h"
#include "core/CountText.h"
#include "core/TextLookup.h"
#include "notch/NotchModel.h"
#include "notch/TabButton.h"
#include "ui/SymbolButton.h"
#include "ui/Theme.h"

#include <QBoxLayout>
#include <QLabel>
#include <QtMath>

TopBar::TopBar(NotchModel& model, ClipboardStore& store, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , store_(store)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* left = new QHBoxLayout;
    left->setSpacing(2);
    for (NotchTab tab : NotchTabs::allCases()) {
        auto* button = new TabButton(tab);
        connect(button, &QAbstractButton::clicked, this, [this, tab] { model_.setTab(tab); });
        left->addWidget(button);
        tabs_.append(button);
    }
    left->addStretch();
    row->addLayout(left, 1);

    // The gap under the notch.
    gap_ = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    row->addSpacerItem(gap_);

    auto* right = new QHBoxLayout;
    right->setSpacing(4);
    right->addStretch();
    count_ = new QLabel;
    count_->setTextFormat(Qt::PlainText);
    count_->setFont(Theme::font(10.5, QFont::Medium));
    QPalette palette = count_->palette();
    palette.setColor(QPalette::WindowText, Theme::white(0.45));
    count_->setPalette(palette);
    right->addWidget(count_);
    settings_ = new SymbolButton(
        QStringLiteral("gearshape.fill"), L("Cài đặt"), SymbolButton::panel(11, Theme::white(0.6)));
    connect(settings_, &QAbstractButton::clicked, this, [this] { model_.openSettings(); });
    right->addWidget(settings_);
    close_ = new SymbolButton(
        QStringLiteral("xmark"), L("Đóng (Esc)"), SymbolButton::panel(10, Theme::white(0.6)));
    connect(close_, &QAbstractButton::clicked, this, [this] { model_.collapse(); });
    right->addWidget(close_);
    row->addLayout(right, 1);

    connect(&model_, &NotchModel::tabChanged, this, &TopBar::updateTabs);
    connect(&model_, &NotchModel::notchSizeChanged, this, &TopBar::updateNotch);
    connect(&store_, &ClipboardStore::itemsChanged, this, &TopBar::updateCount);
    updateTabs();
    updateCount();
    updateNotch();
}

void TopBar::updateTabs()
{
    for (TabButton* button : std::as_const(tabs_))
        button->setSelected(button->tab() == model_.tab());
}

void TopBar::updateCount()
{
    // Every clip, whatever tab or search shows.
    count_->setText(countText("%@ mục", qint64(store_.items().size())));
}

void TopBar::updateNotch()
{
    const QSizeF notch = model_.notchSize();
    gap_->changeSize(
        qMax(0, qRound(notch.width()) - 10), 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    setFixedHeight(qMax(kMinHeight, qCeil(notch.height())));
    if (layout())
        layout()->invalidate();
}

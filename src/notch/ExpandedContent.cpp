#include "notch/ExpandedContent.h"

#include "notch/ClipboardTab.h"
#include "notch/EmptyState.h"
#include "notch/NotchModel.h"
#include "notch/TopBar.h"
#include "ui/Theme.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QStackedWidget>

namespace
{

constexpr int kSpacing = 8;
constexpr int kSidePad = 10;
constexpr int kBottomPad = 12;
constexpr int kFlashBelow = 14;
// Between the capsule and a button it rests above.
constexpr int kFlashGap = 4;

} // namespace

ExpandedContent::ExpandedContent(
    NotchModel& model, ClipContextMenu::Services services, QWidget* parent)
    : QWidget(parent)
    , model_(model)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kSidePad, 0, kSidePad, kBottomPad);
    column->setSpacing(kSpacing);
    topBar_ = new TopBar(model_, services.clips);
    column->addWidget(topBar_);
    tabs_ = new QStackedWidget;
    column->addWidget(tabs_, 1);

    clipboard_ = new ClipboardTab(model_, services);
    setTabView(NotchTab::clipboard, clipboard_);
    views_.insert(NotchTab::pinned, clipboard_);
    for (NotchTab tab :
        {NotchTab::notes, NotchTab::translate, NotchTab::capture, NotchTab::meeting}) {
        auto* missing = new EmptyState;
        missing->setContent(EmptyState::forMissingTool(tab));
        setTabView(tab, missing);
    }

    flash_ = new QLabel(this);
    flash_->setTextFormat(Qt::PlainText);
    flash_->setFont(Theme::font(11, QFont::DemiBold));
    flash_->setAlignment(Qt::AlignCenter);
    flash_->setGraphicsEffect(new QGraphicsOpacityEffect(flash_));
    flash_->hide();
    flashAnimation_.setDuration(kFlashMs);
    flashAnimation_.setEasingCurve(QEasingCurve::OutQuad);
    connect(&flashAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        flashShown_ = v.toReal();
        placeFlash();
    });
    connect(&flashAnimation_, &QVariantAnimation::finished, this, [this] {
        if (flashShown_ <= 0)
            flash_->hide();
    });

    connect(&model_, &NotchModel::tabChanged, this, &ExpandedContent::showTab);
    connect(&model_, &NotchModel::flashChanged, this, &ExpandedContent::flashChanged);
    showTab();
}

void ExpandedContent::setTabView(NotchTab tab, QWidget* view)
{
    QPointer<QWidget> old = views_.value(tab);
    if (old == view)
        return;
    views_.insert(tab, view);
    tabs_->addWidget(view);
    // The clipboard view also serves the pinned tab and is never handed back.
    if (old && old != clipboard_) {
        tabs_->removeWidget(old);
        delete old.data();
    }
    showTab();
}

QWidget* ExpandedContent::tabView(NotchTab tab) const
{
    return views_.value(tab);
}

QWidget* ExpandedContent::currentTabView() const
{
    return tabs_->currentWidget();
}

void ExpandedContent::showTab()
{
    if (QWidget* view = views_.value(model_.tab()))
        tabs_->setCurrentWidget(view);
}

void ExpandedContent::flashChanged()
{
    const auto message = model_.flash();
    flashAnimation_.stop();
    flashAnimation_.setStartValue(flashShown_);
    if (message) {
        // A newer message replaces the text in the capsule that is already up.
        flash_->setText(*message);
        styleFlash();
        flash_->show();
        flash_->raise();
        flashAnimation_.setEndValue(1.0);
    } else {
        flashAnimation_.setEndValue(0.0);
    }
    flashAnimation_.start();
    placeFlash();
}

void ExpandedContent::styleFlash()
{
    // A capsule: the corners are half the label's height, known once the text is set.
    const auto style = [](int radius) {
        return QStringLiteral("QLabel { background-color: rgba(255, 255, 255, 46); color: white;"
                              " padding: 6px 12px; border-radius: %1px; }")
            .arg(radius);
    };
    flash_->setStyleSheet(style(0));
    flash_->setStyleSheet(style(flash_->sizeHint().height() / 2));
}

int ExpandedContent::flashRestTop(const QSize& size) const
{
    QRect capsule((width() - size.width()) / 2, height() - kFlashBelow - size.height(),
        size.width(), size.height());
    QWidget* view = tabs_->currentWidget();
    if (!view)
        return capsule.top();
    QList<QRect> buttons;
    for (const QAbstractButton* button : view->findChildren<QAbstractButton*>()) {
        if (button->isVisibleTo(this))
            buttons.append(QRect(button->mapTo(this, QPoint(0, 0)), button->size()));
    }
    // Up past each row of buttons in its way, the lowest first.
    for (bool moved = true; moved;) {
        moved = false;
        for (const QRect& button : std::as_const(buttons)) {
            if (capsule.intersects(button.adjusted(0, -kFlashGap, 0, kFlashGap))) {
                capsule.moveBottom(button.top() - kFlashGap - 1);
                moved = true;
            }
        }
    }
    return std::max(0, capsule.top());
}

void ExpandedContent::placeFlash()
{
    const QSize size = flash_->sizeHint();
    const int rest = flashRestTop(size);
    // From below the bottom edge up to its place, fading in on the way.
    const int y = qRound(rest + (height() - rest) * (1 - flashShown_));
    flash_->setGeometry((width() - size.width()) / 2, y, size.width(), size.height());
    if (auto* fade = qobject_cast<QGraphicsOpacityEffect*>(flash_->graphicsEffect()))
        fade->setOpacity(flashShown_);
}

void ExpandedContent::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeFlash();
}

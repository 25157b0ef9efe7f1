#include "notch/ClipStrip.h"

#include "clipboard/ClipboardStore.h"
#include "core/BackgroundJob.h"
#include "core/DisplayTexts.h"
#include "notch/ClipListModel.h"
#include "notch/NotchModel.h"
#include "notch/ToastContent.h"
#include "notch/VerticalToHorizontalScroll.h"
#include "translate/TranslateViewModel.h"

#include <QApplication>
#include <QDateTime>
#include <QDrag>
#include <QEasingCurve>
#include <QHelpEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QToolTip>
#include <memory>

namespace
{

constexpr int kStepMs = 16;

// The hover look moves in time evenly; it is drawn with an ease-out.
qreal eased(qreal progress)
{
    return QEasingCurve(QEasingCurve::OutQuad).valueForProgress(progress);
}

} // namespace

ClipStrip::ClipStrip(NotchModel& model, ClipContextMenu::Services services, QWidget* parent)
    : QListView(parent)
    , model_(model)
    , services_(std::move(services))
    , list_(new ClipListModel(this))
    , scroll_(new QPropertyAnimation(this))
{
    setModel(list_);
    setFlow(QListView::LeftToRight);
    setWrapping(false);
    setMovement(QListView::Static);
    setUniformItemSizes(true);
    const QSize cell(int(ClipCard::kSize.width()) + kSpacing, kHeight);
    list_->setCellSize(cell);
    setGridSize(cell);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    // Keys belong to the search field and the panel; a click must not take them.
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(kHeight);
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    horizontalScrollBar()->setSingleStep(20);
    VerticalToHorizontalScroll::install(this);

    scroll_->setTargetObject(horizontalScrollBar());
    scroll_->setPropertyName("value");
    scroll_->setDuration(kScrollMs);
    scroll_->setEasingCurve(QEasingCurve::OutCubic);

    // A scroll moves the cards under a pointer at rest as well.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (pointer_)
            setHovered(cardAt(*pointer_));
    });

    hoverStep_.setInterval(kStepMs);
    connect(&hoverStep_, &QTimer::timeout, this, &ClipStrip::stepHover);
    connect(&model_, &NotchModel::selectedIDChanged, viewport(), qOverload<>(&QWidget::update));
}

void ClipStrip::setItems(const QList<ClipItem>& items)
{
    list_->setItems(items.size() > kMaxCards ? items.first(kMaxCards) : items);
    for (auto it = hoverProgress_.begin(); it != hoverProgress_.end();) {
        if (list_->rowOf(it.key()) < 0)
            it = hoverProgress_.erase(it);
        else
            ++it;
    }
    // Places are needed at once: a selection may have to be scrolled to right away.
    executeDelayedItemsLayout();
    // The cards move under a pointer at rest: the hovered card, whose buttons a click
    // runs, is the one under it now.
    if (pointer_)
        setHovered(cardAt(*pointer_));
    else if (hovered_ && list_->rowOf(*hovered_) < 0)
        setHovered(-1);
    viewport()->update();
}

const QList<ClipItem>& ClipStrip::items() const
{
    return list_->items();
}

int ClipStrip::rowOf(const QUuid& id) const
{
    return list_->rowOf(id);
}

QRect ClipStrip::cardRect(int row) const
{
    const QRect cell = visualRect(list_->index(row));
    if (!cell.isValid())
        return {};
    const QSize card = ClipCard::kSize.toSize();
    return {cell.left() + kPadding, cell.top() + (kHeight - card.height()) / 2, card.width(),
        card.height()};
}

int ClipStrip::cardAt(QPoint pos) const
{
    const QModelIndex index = indexAt(pos);
    if (!index.isValid() || !cardRect(index.row()).contains(pos))
        return -1;
    return index.row();
}

void ClipStrip::scrollToCard(const QUuid& id, bool animated)
{
    const int row = list_->rowOf(id);
    if (row < 0)
        return;
    QScrollBar* bar = horizontalScrollBar();
    const int centre = cardRect(row).center().x() + bar->value();
    const int target = qBound(bar->minimum(), centre - viewport()->width() / 2, bar->maximum());
    scroll_->stop();
    if (!animated || !isVisible()) {
        bar->setValue(target);
        return;
    }
    scroll_->setStartValue(bar->value());
    scroll_->setEndValue(target);
    scroll_->start();
}

void ClipStrip::scrollToStart()
{
    scroll_->stop();
    horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
}

bool ClipStrip::scrolling() const
{
    return scroll_->state() == QAbstractAnimation::Running;
}

void ClipStrip::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QList<ClipItem>& items = list_->items();
    const QString images = services_.clips.imagesDirectory();
    const auto selected = model_.selectedID();
    for (int row = 0; row < items.size(); ++row) {
        const QRect card = cardRect(row);
        // A grown card may reach a little beyond its rectangle.
        if (!card.adjusted(-4, -4, 4, 4).intersects(event->rect()))
            continue;
        const ClipItem& item = items[row];
        const ClipCard::Content content = ClipCard::content(item, row, images);
        if (content.picture.isNull() && !content.picturePath.isEmpty())
            decodeThumbnail(content.picturePath);
        ClipCard::paint(painter, card, content, selected == item.id, eased(hoverProgress(item.id)));
    }
}

void ClipStrip::decodeThumbnail(const QString& path)
{
    if (decoding_.contains(path))
        return;
    decoding_.insert(path);
    // The card shows its placeholder meanwhile. A file that cannot be read is tried again
    // at a later paint, as the picture of a clip may be written after the clip is shown.
    BackgroundJob<bool>::run(
        this, [path](JobControl&) { return !thumbnail(path, ClipCard::kThumbnailPixels).isNull(); },
        [this, path](bool decoded) {
            decoding_.remove(path);
            if (decoded)
                viewport()->update();
        });
}

void ClipStrip::setHovered(int row)
{
    const std::optional<QUuid> id
        = row >= 0 ? std::optional<QUuid>(list_->items()[row].id) : std::nullopt;
    if (id == hovered_)
        return;
    hovered_ = id;
    if (id) {
        viewport()->setCursor(Qt::PointingHandCursor);
        // The pointer resting on a card selects it, without moving the strip.
        if (model_.selectedID() != id) {
            model_.setSelectionFromHover(true);
            model_.setSelectedID(id);
        }
    } else {
        viewport()->unsetCursor();
    }
    lastStep_ = QDateTime::currentMSecsSinceEpoch();
    hoverStep_.start();
}

void ClipStrip::stepHover()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qreal step = qreal(qMax<qint64>(1, now - lastStep_)) / kHoverMs;
    lastStep_ = now;
    if (hovered_ && !hoverProgress_.contains(*hovered_))
        hoverProgress_.insert(*hovered_, 0);
    bool moving = false;
    for (auto it = hoverProgress_.begin(); it != hoverProgress_.end();) {
        const qreal target = it.key() == hovered_ ? 1 : 0;
        it.value()
            = target > it.value() ? qMin(1.0, it.value() + step) : qMax(0.0, it.value() - step);
        moving = moving || it.value() != target;
        if (it.value() == 0 && target == 0)
            it = hoverProgress_.erase(it);
        else
            ++it;
    }
    if (!moving)
        hoverStep_.stop();
    viewport()->update();
}

void ClipStrip::clickCard(int row, Qt::KeyboardModifiers modifiers)
{
    if (row < 0 || row >= list_->items().size())
        return;
    const ClipItem item = list_->items()[row];
    if (modifiers & Qt::ControlModifier)
        model_.copyOnly(item);
    else
        model_.paste(item);
}

void ClipStrip::runAction(int row, ClipCard::Action action)
{
    if (row < 0 || row >= list_->items().size())
        return;
    const ClipItem item = list_->items()[row];
    switch (action) {
    case ClipCard::Action::translate:
        model_.setTab(NotchTab::translate);
        model_.translateVM()->setText(ToastContent::translationSource(item));
        return;
    case ClipCard::Action::pin:
        services_.clips.togglePin(item.id);
        return;
    case ClipCard::Action::remove:
        services_.clips.remove(item);
        return;
    }
}

ClipContextMenu ClipStrip::contextMenu(int row) const
{
    return ClipContextMenu(list_->items().at(row), model_, services_);
}

void ClipStrip::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    pressedRow_ = event->button() == Qt::LeftButton ? cardAt(pos) : -1;
    pressedAt_ = pos;
    event->accept();
}

void ClipStrip::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (pressedRow_ >= 0 && (event->buttons() & Qt::LeftButton)) {
        if ((pos - pressedAt_).manhattanLength() >= QApplication::startDragDistance()) {
            const int row = pressedRow_;
            pressedRow_ = -1;
            startCardDrag(row);
        }
        return;
    }
    pointer_ = pos;
    setHovered(cardAt(pos));
}

void ClipStrip::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const int row = pressedRow_;
    pressedRow_ = -1;
    if (event->button() != Qt::LeftButton || row < 0 || cardAt(pos) != row)
        return;
    // A button of the card runs only itself.
    if (const auto action = ClipCard::actionAt(list_->items()[row], cardRect(row), pos)) {
        runAction(row, *action);
        return;
    }
    clickCard(row, event->modifiers());
}

void ClipStrip::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A quick second click is a click of its own.
    mousePressEvent(event);
}

void ClipStrip::contextMenuEvent(QContextMenuEvent* event)
{
    const int row = cardAt(event->pos());
    if (row < 0)
        return;
    // Run to its end here, and deleted only then: an item may open the rename dialog, and
    // the menu holding that item's action must stay until the dialog is closed.
    const std::unique_ptr<QMenu> menu(contextMenu(row).makeMenu(this));
    menu->exec(event->globalPos());
}

bool ClipStrip::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Leave:
        pointer_.reset();
        setHovered(-1);
        break;
    case QEvent::ToolTip: {
        auto* help = static_cast<QHelpEvent*>(event);
        const int row = cardAt(help->pos());
        if (row < 0) {
            QToolTip::hideText();
            return true;
        }
        const ClipItem& item = list_->items()[row];
        const QRect card = cardRect(row);
        if (const auto action = ClipCard::actionAt(item, card, help->pos()))
            QToolTip::showText(
                help->globalPos(), ClipCard::actionTooltip(*action, item.pinned), viewport());
        else
            QToolTip::showText(help->globalPos(), ClipCard::tooltip(), viewport(), card);
        return true;
    }
    default:
        break;
    }
    return QListView::viewportEvent(event);
}

void ClipStrip::startCardDrag(int row)
{
    const ClipItem item = list_->items()[row];
    const QString images = services_.clips.imagesDirectory();
    auto* drag = new QDrag(this);
    drag->setMimeData(ClipCard::dragData(item, images));
    // The card itself follows the pointer, at half its size.
    const QSize half = (ClipCard::kSize / 2).toSize();
    QPixmap picture(half);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.scale(0.5, 0.5);
        ClipCard::paint(painter, QRectF(QPointF(0, 0), ClipCard::kSize),
            ClipCard::content(item, row, images), false, 0);
    }
    drag->setPixmap(picture);
    drag->setHotSpot(QPoint(half.width() / 2, half.height() / 2));
    drag->exec(Qt::CopyAction);
}

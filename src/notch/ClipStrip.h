#pragma once

#include "notch/ClipCard.h"
#include "notch/ClipContextMenu.h"

#include <QHash>
#include <QListView>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUuid>
#include <optional>

class ClipListModel;
class NotchModel;
class QPropertyAnimation;

// The horizontal strip of clip cards in the clipboard tabs: at most kMaxCards, laid
// out in one row and drawn only where visible. A card under the mouse selects itself
// and shows its buttons; a click pastes it (Ctrl+click only copies), a right click
// opens its menu, and a card can be dragged out into another program. A vertical wheel
// scrolls the strip sideways. It never takes the keyboard.
class ClipStrip : public QListView
{
    Q_OBJECT

public:
    static constexpr int kMaxCards = 200;
    static constexpr int kHeight = 178;
    static constexpr int kSpacing = 10;
    static constexpr int kPadding = 2;
    // How long the hover look takes to come and go.
    static constexpr int kHoverMs = 120;
    static constexpr int kScrollMs = 150;

    ClipStrip(NotchModel& model, ClipContextMenu::Services services, QWidget* parent = nullptr);

    // Shows the first kMaxCards of `items`.
    void setItems(const QList<ClipItem>& items);
    const QList<ClipItem>& items() const;
    // Where the card of `row` is drawn, in the viewport's coordinates, while at rest.
    QRect cardRect(int row) const;
    int rowOf(const QUuid& id) const;
    std::optional<QUuid> hoveredID() const { return hovered_; }
    // How far the hover look of a card has come, 0 to 1.
    qreal hoverProgress(const QUuid& id) const { return hoverProgress_.value(id, 0); }
    // Scrolls the card of `id` to the middle of the strip; nothing for a clip not shown.
    void scrollToCard(const QUuid& id, bool animated);
    // Back to the first card at once.
    void scrollToStart();
    // Whether an animated scroll is under way.
    bool scrolling() const;

    // What a click on a card does, with the modifiers held.
    void clickCard(int row, Qt::KeyboardModifiers modifiers);
    // What the card's button does.
    void runAction(int row, ClipCard::Action action);
    // The card's menu, made for the clip of `row`.
    ClipContextMenu contextMenu(int row) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    int cardAt(QPoint pos) const;
    void setHovered(int row);
    void stepHover();
    void startCardDrag(int row);
    // Decodes the preview of an image card on a worker and draws the strip again with it.
    void decodeThumbnail(const QString& path);

    NotchModel& model_;
    ClipContextMenu::Services services_;
    ClipListModel* list_;
    // Where the pointer rests over the cards, while it is there.
    std::optional<QPoint> pointer_;
    std::optional<QUuid> hovered_;
    QHash<QUuid, qreal> hoverProgress_;
    QTimer hoverStep_;
    qint64 lastStep_ = 0;
    int pressedRow_ = -1;
    QPoint pressedAt_;
    QPropertyAnimation* scroll_;
    QSet<QString> decoding_;
};

#include "notch/NoteRow.h"

#include "core/DisplayTexts.h"
#include "notch/TextLines.h"
#include "ui/HoverCursor.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace
{
constexpr qreal kPadX = 9;
constexpr qreal kPadY = 6;
constexpr qreal kLineSpacing = 2;
constexpr qreal kPinSize = 8;
constexpr qreal kPinSpacing = 4;
constexpr qreal kCornerRadius = 8;
const QColor kOrange(255, 159, 10);

QFont titleFont()
{
    return Theme::font(11.5, QFont::DemiBold);
}
QFont detailFont()
{
    return Theme::font(10.5);
}
} // namespace

NoteRow::NoteRow(const Note& note, bool selected, QWidget* parent)
    : QWidget(parent)
    , selected_(selected)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    pointingHandOnHover(this);
    setNote(note);
}

void NoteRow::setNote(const Note& note)
{
    note_ = note;
    // Only the start of a long note is measured for the row's one line.
    const QString preview = TextLines::preview(note_.preview());
    secondLine_ = preview.isEmpty() ? relativeTimeText(note_.updated) : preview;
    setAccessibleName(note_.title());
    setAccessibleDescription(secondLine_);
    update();
}

void NoteRow::setSelected(bool selected)
{
    if (selected_ == selected)
        return;
    selected_ = selected;
    update();
}

QString NoteRow::secondLine() const
{
    return secondLine_;
}

QColor NoteRow::fillColor() const
{
    if (selected_)
        return Theme::white(0.15);
    if (hover_)
        return Theme::white(0.07);
    return Qt::transparent;
}

QSize NoteRow::sizeHint() const
{
    const qreal height = QFontMetricsF(titleFont()).height() + kLineSpacing
        + QFontMetricsF(detailFont()).height() + 2 * kPadY;
    return {200, qCeil(height)};
}

QSize NoteRow::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

void NoteRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    QPainterPath background;
    background.addRoundedRect(bounds, kCornerRadius, kCornerRadius);
    painter.fillPath(background, fillColor());

    const QRectF content = bounds.adjusted(kPadX, kPadY, -kPadX, -kPadY);
    const QFontMetricsF title(titleFont());
    QRectF titleLine(content.left(), content.top(), content.width(), title.height());
    if (note_.pinned) {
        Symbols::draw(painter,
            QRectF(titleLine.left(), titleLine.top(), kPinSize + 2, titleLine.height()),
            QStringLiteral("pin.fill"), kPinSize, kOrange);
        titleLine.setLeft(titleLine.left() + kPinSize + 2 + kPinSpacing);
    }
    painter.setFont(titleFont());
    painter.setPen(Qt::white);
    painter.drawText(titleLine, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        title.elidedText(note_.title(), Qt::ElideRight, titleLine.width()));

    const QFontMetricsF detail(detailFont());
    const QRectF detailLine(
        content.left(), titleLine.bottom() + kLineSpacing, content.width(), detail.height());
    painter.setFont(detailFont());
    painter.setPen(Theme::white(0.5));
    painter.drawText(detailLine, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        detail.elidedText(secondLine_, Qt::ElideRight, detailLine.width()));
}

void NoteRow::enterEvent(QEnterEvent*)
{
    setHover(true);
}

void NoteRow::leaveEvent(QEvent*)
{
    setHover(false);
}

void NoteRow::setHover(bool hover)
{
    if (hover_ == hover)
        return;
    hover_ = hover;
    update();
}

void NoteRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked(note_.id);
}

void NoteRow::contextMenuEvent(QContextMenuEvent* event)
{
    emit contextMenuRequested(note_.id, event->globalPos());
}

#include "notch/NewNoteButton.h"

#include "core/TextLookup.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

namespace
{
constexpr int kHeight = 28;
constexpr qreal kPadX = 10;
constexpr qreal kTextSize = 11.5;
constexpr qreal kSpacing = 6;
constexpr qreal kCornerRadius = 8;
constexpr qreal kFillOpacity = 0.85;

QFont titleFont()
{
    return Theme::font(kTextSize, QFont::DemiBold);
}
} // namespace

NewNoteButton::NewNoteButton(QWidget* parent)
    : PaintedButton(parent)
{
    setText(L("Ghi chú mới"));
    // A click that starts a note is a click that is about to type: the notch panel gives
    // itself the keyboard for clicks on controls that take focus.
    setFocusPolicy(Qt::ClickFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize NewNoteButton::sizeHint() const
{
    const qreal width
        = kPadX * 2 + kTextSize + kSpacing + QFontMetricsF(titleFont()).horizontalAdvance(text());
    return {qCeil(width), kHeight};
}

void NewNoteButton::paintButton(QPainter& painter)
{
    QColor fill = Theme::accent();
    fill.setAlphaF(float(kFillOpacity));
    fillRounded(painter, kCornerRadius, fill);

    const QRectF content = QRectF(rect()).adjusted(kPadX, 0, -kPadX, 0);
    Symbols::draw(painter, QRectF(content.left(), content.top(), kTextSize, content.height()),
        QStringLiteral("square.and.pencil"), kTextSize, Qt::white);
    painter.setFont(titleFont());
    painter.setPen(Qt::white);
    const QRectF title = content.adjusted(kTextSize + kSpacing, 0, 0, 0);
    painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        QFontMetricsF(titleFont()).elidedText(text(), Qt::ElideRight, title.width()));
}

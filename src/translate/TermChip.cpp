#include "translate/TermChip.h"

#include "clipboard/Pasteboard.h"
#include "core/TextLookup.h"
#include "translate/TranslateViewKit.h"
#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QMimeData>
#include <QPainter>
#include <QtMath>

namespace
{
constexpr qreal kPadX = 8;
constexpr qreal kPadY = 3.5;
constexpr qreal kHoverOpacity = 0.25;
constexpr qreal kRestOpacity = 0.13;
// The widest a term is shown: a long one is cut with "…", and a click still copies it whole.
constexpr qreal kMaxTextWidth = 280;
constexpr int kMaxShownCharacters = 120;
} // namespace

TermChip::TermChip(const QString& term, Pasteboard& pasteboard, MainQueue& queue, QWidget* parent)
    : FlashButton(parent)
    , term_(term)
    , pasteboard_(pasteboard)
    , queue_(queue)
{
    setFont(Theme::font(11.5, QFont::Medium));
    label_ = QFontMetricsF(font()).elidedText(
        TranslateViewKit::shownPart(term_, kMaxShownCharacters), Qt::ElideRight, kMaxTextWidth);
    setToolTip(L("Bấm để sao chép"));
    connect(this, &QAbstractButton::clicked, this, &TermChip::copy);
}

QColor TermChip::fillColor() const
{
    QColor fill = Theme::accent();
    fill.setAlphaF(float(hovered() ? kHoverOpacity : kRestOpacity));
    return fill;
}

QString TermChip::shownText() const
{
    return copied() ? L("Đã chép") : label_;
}

QSize TermChip::sizeHint() const
{
    const QFontMetricsF metrics(font());
    return {qCeil(metrics.horizontalAdvance(shownText()) + 2 * kPadX),
        qCeil(metrics.height() + 2 * kPadY)};
}

void TermChip::paintButton(QPainter& painter)
{
    fillCapsule(painter, fillColor());
    painter.setPen(TranslateViewKit::color(TranslateViewKit::Tone::primary, palette()));
    painter.drawText(QRectF(rect()), Qt::AlignCenter, shownText());
}

void TermChip::flashChanged()
{
    // "Copied" is not as wide as the term.
    updateGeometry();
    update();
}

void TermChip::copy()
{
    auto* data = new QMimeData;
    data->setText(term_);
    pasteboard_.write(data);
    flash(queue_, kCopiedMs);
}

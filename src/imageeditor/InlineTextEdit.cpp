#include "imageeditor/InlineTextEdit.h"

#include "core/TextLookup.h"
#include "ui/Theme.h"

#include <QKeyEvent>
#include <QtMath>

namespace
{
constexpr int kBubbleStyle = 1;

QColor toColor(const RGBA& c)
{
    return QColor::fromRgbF(float(c.r), float(c.g), float(c.b), float(c.a));
}
} // namespace

InlineTextEdit::Look InlineTextEdit::lookFor(const Annot& a, double zoom, double scale)
{
    Look look;
    const double k = zoom / scale;
    const double px = a.textFontSize();
    look.fontSize = px * k;
    if (a.style == kBubbleStyle) {
        look.textColor = a.color.r + a.color.g + a.color.b > 2.2 ? Qt::black : Qt::white;
        look.background = toColor(a.color);
        look.padX = 0.55 * px * k;
        look.padY = 0.3 * px * k;
    } else {
        look.textColor = toColor(a.color);
        look.background = Qt::transparent;
    }
    look.minWidth = 160 / std::max(1 / zoom, 1.0);
    const QPointF anchor = a.points.empty() ? QPointF() : a.points.front() * k;
    look.topLeft = anchor - QPointF(look.padX, look.padY);
    return look;
}

InlineTextEdit::InlineTextEdit(QWidget* parent)
    : QLineEdit(parent)
{
    setFrame(false);
    setPlaceholderText(L("Nhập chữ…"));
    connect(this, &QLineEdit::textChanged, this, &InlineTextEdit::fitToText);
}

void InlineTextEdit::setLook(const Look& look)
{
    look_ = look;
    QFont font = Theme::font(look.fontSize, QFont::Bold);
    setFont(font);
    // One pixel of the accent border lies inside the padding the annotation was placed with.
    setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3;"
                                 " border-radius: 6px; padding: %4px %5px; }")
                      .arg(Theme::cssColor(look.background), Theme::cssColor(look.textColor),
                          Theme::cssColor(Theme::accent()))
                      .arg(std::max(0, qRound(look.padY) - 1))
                      .arg(std::max(0, qRound(look.padX) - 1)));
    move(look.topLeft.toPoint());
    fitToText();
}

void InlineTextEdit::fitToText()
{
    const QFontMetricsF metrics(font());
    const QString shown = text().isEmpty() ? placeholderText() : text();
    // Room for the cursor after the last letter.
    const double textWidth = metrics.horizontalAdvance(shown) + metrics.averageCharWidth();
    const int w = qCeil(std::max(look_.minWidth, textWidth + 2 * look_.padX));
    const int h = qCeil(metrics.height() + 2 * look_.padY);
    resize(w, h);
}

void InlineTextEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        emit escaped();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

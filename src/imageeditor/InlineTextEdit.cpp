#include "imageeditor/InlineTextEdit.h"

#include "core/TextLookup.h"
#include "imagedoc/AnnotText.h"
#include "ui/Theme.h"

#include <QKeyEvent>
#include <QTextLayout>
#include <QtMath>

namespace
{
constexpr int kBubbleStyle = 1;
// The field's border, and the margins QLineEdit keeps around its text inside it.
constexpr int kBorder = 1;
constexpr int kMarginX = 2;
constexpr int kMarginY = 1;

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
    // The annotation's own font, so that the text keeps its width and place when the
    // renderer draws it.
    setFont(AnnotText::font(AnnotText::Weight::bold, look.fontSize, logicalDpiY()));
    // Qt sets the text in from the field's edge by the border, the padding and margins of
    // its own; the padding takes what is left of the annotation's.
    padding_ = QPoint(std::max(0, qRound(look.padX) - kBorder - kMarginX),
        std::max(0, qRound(look.padY) - kBorder - kMarginY));
    setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: %3px solid %4;"
                                 " border-radius: 6px; padding: %5px %6px; }")
                      .arg(Theme::cssColor(look.background), Theme::cssColor(look.textColor))
                      .arg(kBorder)
                      .arg(Theme::cssColor(Theme::accent()))
                      .arg(padding_.y())
                      .arg(padding_.x()));
    // At the top: centred, the field would move its text with the height of its letters.
    // At the left whichever way the text runs, as the annotation draws it: right-to-left
    // text would otherwise go to the field's right edge.
    setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignTop);
    fitToText();
}

QPoint InlineTextEdit::textInset() const
{
    return padding_ + QPoint(kBorder + kMarginX, kBorder + kMarginY);
}

void InlineTextEdit::fitToText()
{
    const QFontMetricsF metrics(font());
    const QString shown = text().isEmpty() ? placeholderText() : text();
    // The field keeps its text's baseline one ascent of the font below its top; a line
    // with letters from a taller fallback font has its baseline lower, as drawn.
    QTextLayout layout(shown, font());
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    const double lineAscent = line.isValid() ? line.ascent() : metrics.ascent();
    const double lineHeight = line.isValid() ? line.height() : metrics.height();
    const int drop = std::max(0, qRound(lineAscent - QFontMetrics(font()).ascent()));
    setTextMargins(0, drop, 0, 0);
    // The text starts at the anchor; room for the cursor after the last letter.
    const QPoint inset = textInset();
    const QPointF anchor = look_.topLeft + QPointF(look_.padX, look_.padY);
    move((anchor - inset).toPoint());
    const double textWidth = metrics.horizontalAdvance(shown) + metrics.averageCharWidth();
    const int w = qCeil(std::max(look_.minWidth, textWidth + 2 * inset.x()));
    const int h = qCeil(std::max(lineHeight, drop + metrics.height()) + 2 * inset.y());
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

#include "ui/TextButton.h"

#include "core/MainQueue.h"
#include "ui/Symbols.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

TextButton::Look TextButton::pill()
{
    Look look;
    look.font = Theme::font(11, QFont::DemiBold);
    look.fill = Theme::white(0.12);
    look.hoverFill = Theme::white(0.22);
    look.radius = -1;
    look.padX = 9;
    look.padY = 5;
    look.align = Align::leading;
    look.symbolSize = 10;
    // The symbol takes a square as tall as the title's line.
    look.symbolWidth = qMax(look.symbolSize + 2, QFontMetricsF(look.font).height() * 0.9);
    look.spacing = 4;
    return look;
}

TextButton::Look TextButton::dark(bool prominent)
{
    Look look;
    look.font = Theme::font(12, QFont::DemiBold);
    look.ink = prominent ? QColor(Qt::white) : QColor();
    look.fill = prominent ? Theme::accent() : Theme::white(0.07);
    look.hoverFill = prominent ? Theme::accent() : Theme::white(0.14);
    look.radius = 7;
    look.height = 28;
    look.padX = 12;
    return look;
}

TextButton::Look TextButton::labeled(const QColor& tint)
{
    Look look;
    look.font = Theme::font(12, QFont::DemiBold);
    look.symbolInk = tint;
    look.fill = Theme::white(0.07);
    look.hoverFill = Theme::white(0.14);
    look.activeFill = Theme::accent();
    look.radius = 8;
    look.height = 30;
    look.padX = 10;
    look.align = Align::leading;
    look.symbolSize = 12;
    look.spacing = 5;
    return look;
}

TextButton::Look TextButton::editor(Role role, bool full)
{
    Look look;
    look.font = Theme::font(12, QFont::DemiBold);
    look.radius = 8;
    look.height = 30;
    look.padX = 13;
    look.symbolSize = 13;
    look.spacing = 6;
    look.border = Theme::line();
    look.widthPolicy = full ? QSizePolicy::Expanding : QSizePolicy::Fixed;
    switch (role) {
    case Role::plain:
        look.fill = Theme::white(0.06);
        look.hoverFill = Theme::white(0.12);
        break;
    case Role::primary:
        look.fill = Theme::Editor::accent();
        look.hoverFill = Theme::withOpacity(Theme::Editor::accent(), 0.85);
        look.border = Theme::white(0.15);
        break;
    case Role::danger:
        look.ink = QColor::fromRgbF(1.0f, 0.45f, 0.45f);
        look.fill = Theme::withOpacity(Theme::systemRed(), 0.1);
        look.hoverFill = Theme::withOpacity(Theme::systemRed(), 0.2);
        break;
    }
    return look;
}

TextButton::Look TextButton::plainText(const QFont& font, const QColor& ink)
{
    Look look;
    look.font = font;
    look.ink = ink;
    look.endRoom = 2;
    look.align = Align::leading;
    look.disabledOpacity = 0.6;
    look.widthPolicy = QSizePolicy::Minimum;
    return look;
}

TextButton::TextButton(
    const QString& title, const QString& symbol, const Look& look, QWidget* parent)
    : FlashButton(parent)
    , look_(look)
    , symbol_(symbol)
{
    setText(title);
    setFont(look_.font);
    setSizePolicy(look_.widthPolicy, QSizePolicy::Fixed);
    if (look_.height > 0)
        setFixedHeight(look_.height);
}

TextButton::TextButton(const QString& title, const Look& look, QWidget* parent)
    : TextButton(title, QString(), look, parent)
{
}

void TextButton::setTitle(const QString& title)
{
    setText(title);
    setCompact(compact_);
}

void TextButton::setSymbol(const QString& symbol)
{
    symbol_ = symbol;
    setCompact(compact_);
}

void TextButton::setTrailingText(const QString& text)
{
    if (trailing_ == text)
        return;
    trailing_ = text;
    updateGeometry();
    update();
}

void TextButton::setActive(bool active)
{
    if (active_ == active)
        return;
    active_ = active;
    update();
}

void TextButton::setCompact(bool compact)
{
    const bool wasCompact = this->compact();
    compact_ = compact;
    if (this->compact())
        setToolTip(text());
    else if (wasCompact)
        setToolTip(QString());
    updateGeometry();
    update();
}

void TextButton::setInk(const QColor& ink)
{
    if (look_.ink == ink)
        return;
    look_.ink = ink;
    update();
}

void TextButton::flashOnClick(MainQueue& queue, int ms)
{
    connect(this, &QAbstractButton::clicked, this, [this, &queue, ms] { flash(queue, ms); });
}

void TextButton::flashChanged()
{
    updateGeometry();
    update();
}

QColor TextButton::fillColor() const
{
    if (active_ && look_.activeFill.isValid())
        return look_.activeFill;
    if (hovered() && look_.hoverFill.isValid())
        return look_.hoverFill;
    return look_.fill;
}

QColor TextButton::inkColor() const
{
    return look_.ink.isValid() ? look_.ink : palette().color(QPalette::WindowText);
}

QColor TextButton::symbolColor() const
{
    if (active_ || !look_.symbolInk.isValid())
        return inkColor();
    return look_.symbolInk;
}

QString TextButton::shownTitle() const
{
    return flashing() && !look_.flashTitle.isEmpty() ? look_.flashTitle : text();
}

QString TextButton::shownSymbol() const
{
    return flashing() && !look_.flashSymbol.isEmpty() ? look_.flashSymbol : symbol_;
}

bool TextButton::symbolOnly() const
{
    return !symbol_.isEmpty() && (compact_ || shownTitle().isEmpty());
}

qreal TextButton::leadWidth() const
{
    if (look_.mark != Mark::none)
        return look_.markSize;
    if (symbol_.isEmpty())
        return 0;
    return look_.symbolWidth > 0 ? look_.symbolWidth : look_.symbolSize;
}

qreal TextButton::contentWidth() const
{
    qreal width = QFontMetricsF(look_.font).horizontalAdvance(shownTitle());
    if (const qreal lead = leadWidth(); lead > 0)
        width += lead + look_.spacing;
    if (!trailing_.isEmpty())
        width += look_.spacing + QFontMetricsF(look_.trailingFont).horizontalAdvance(trailing_);
    return width;
}

int TextButton::buttonHeight() const
{
    if (look_.height > 0)
        return look_.height;
    return qCeil(QFontMetricsF(look_.font).height() + 2 * look_.padY);
}

QSize TextButton::sizeHint() const
{
    const int height = buttonHeight();
    if (symbolOnly()) {
        // A square as high as the button, unless the padding says otherwise.
        const qreal side = look_.height > 0 ? height : leadWidth() + 2 * look_.padY;
        return {qCeil(side), height};
    }
    return {qCeil(contentWidth() + 2 * look_.padX + look_.endRoom), height};
}

QSize TextButton::minimumSizeHint() const
{
    if (look_.widthPolicy == QSizePolicy::Expanding)
        return {qCeil(2 * look_.padX), buttonHeight()};
    return sizeHint();
}

void TextButton::paintButton(QPainter& painter)
{
    if (!isEnabled())
        painter.setOpacity(look_.disabledOpacity);
    const QRectF box(rect());
    const QColor fill = fillColor();
    if (fill.alpha() > 0) {
        if (look_.radius < 0)
            fillCapsule(painter, fill);
        else
            fillRounded(painter, look_.radius, fill);
    }
    if (look_.border.isValid()) {
        const qreal radius = look_.radius < 0 ? box.height() / 2 : look_.radius;
        QPainterPath outline;
        outline.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
        painter.setPen(QPen(look_.border, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(outline);
    }

    if (symbolOnly()) {
        Symbols::draw(painter, box, shownSymbol(), look_.symbolSize, symbolColor());
        return;
    }

    // The content is one row: the symbol or mark, the title, the trailing text.
    const QFontMetricsF metrics(look_.font);
    const QString title = shownTitle();
    const qreal titleWidth = metrics.horizontalAdvance(title);
    qreal x = look_.align == Align::centre ? (box.width() - look_.endRoom - contentWidth()) / 2
                                           : look_.padX;
    const qreal mid = box.height() / 2;
    const QColor ink = inkColor();
    if (look_.mark != Mark::none) {
        const qreal m = look_.markSize;
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        if (look_.mark == Mark::dot)
            painter.drawEllipse(QRectF(x, mid - m / 2, m, m));
        else
            painter.drawRoundedRect(QRectF(x, mid - m / 2, m, m), 2, 2);
        x += m + look_.spacing;
    } else if (!symbol_.isEmpty()) {
        const qreal side = leadWidth();
        Symbols::draw(painter, QRectF(x, 0, side, box.height()), shownSymbol(), look_.symbolSize,
            symbolColor());
        x += side + look_.spacing;
    }

    painter.setFont(look_.font);
    painter.setPen(ink);
    // A button squeezed below its width cuts its title short with an ellipsis.
    // (Half a pixel of slack: a button at its own width is never cut by rounding.)
    const qreal room = qMax<qreal>(0, box.width() - look_.padX - x);
    const bool fits = titleWidth <= room + 0.5;
    const QRectF titleBox(x, 0, fits ? titleWidth : room, box.height());
    painter.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        fits ? title : metrics.elidedText(title, Qt::ElideRight, room));
    if (trailing_.isEmpty())
        return;
    x += titleWidth + look_.spacing;
    painter.setFont(look_.trailingFont);
    painter.setPen(look_.trailingInk);
    painter.drawText(QRectF(x, 0, box.width() - x, box.height()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, trailing_);
}

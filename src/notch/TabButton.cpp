#include "notch/TabButton.h"

#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

namespace
{

constexpr qreal kSymbolSize = 10.5;
constexpr qreal kTitleSize = 11;
constexpr int kPadX = 8;
constexpr int kPadY = 5;
constexpr int kSpacing = 4;

QFont titleFont()
{
    return Theme::font(kTitleSize, QFont::DemiBold);
}

} // namespace

QString TabButton::symbolOf(NotchTab tab)
{
    switch (tab) {
    case NotchTab::clipboard:
        return QStringLiteral("doc.on.clipboard");
    case NotchTab::pinned:
        return QStringLiteral("pin");
    case NotchTab::notes:
        return QStringLiteral("note.text");
    case NotchTab::translate:
        return QStringLiteral("character.bubble");
    case NotchTab::capture:
        return QStringLiteral("camera.viewfinder");
    case NotchTab::meeting:
        return QStringLiteral("waveform.badge.mic");
    }
    return {};
}

TabButton::TabButton(NotchTab tab, QWidget* parent)
    : PaintedButton(parent)
    , tab_(tab)
{
    setAccessibleName(NotchTabs::title(tab));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    hoverAnimation_.setDuration(kHoverMs);
    hoverAnimation_.setEasingCurve(QEasingCurve::OutQuad);
    connect(&hoverAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        hoverLight_ = v.toReal();
        update();
    });
}

void TabButton::setSelected(bool selected)
{
    if (selected_ == selected)
        return;
    selected_ = selected;
    updateGeometry();
    update();
}

QString TabButton::symbolName() const
{
    const QString base = symbolOf(tab_);
    // The icon set lacks some filled forms; the plain one stands in.
    if (selected_ && Symbols::glyph(base + QStringLiteral(".fill")))
        return base + QStringLiteral(".fill");
    return base;
}

bool TabButton::showsTitle() const
{
    return selected_ || hovered() || tab_ == NotchTab::capture || tab_ == NotchTab::meeting;
}

QSize TabButton::sizeHint() const
{
    const qreal symbol = kSymbolSize * 1.25;
    qreal width = symbol;
    qreal height = symbol;
    if (showsTitle()) {
        const QFontMetricsF metrics(titleFont());
        width += kSpacing + metrics.horizontalAdvance(NotchTabs::title(tab_));
        height = qMax(height, metrics.height());
    }
    return {qCeil(width) + 2 * kPadX, qCeil(height) + 2 * kPadY};
}

void TabButton::paintButton(QPainter& painter)
{
    painter.setRenderHint(QPainter::TextAntialiasing);
    const qreal fill = selected_ ? 0.16 : 0.08 * hoverLight_;
    if (fill > 0)
        fillCapsule(painter, Theme::white(fill));
    const QColor color = Theme::white(selected_ ? 1.0 : 0.6);
    const qreal symbol = kSymbolSize * 1.25;
    const QRectF symbolRect(kPadX, 0, symbol, height());
    Symbols::draw(painter, symbolRect, symbolName(), kSymbolSize, color);
    if (showsTitle()) {
        painter.setFont(titleFont());
        painter.setPen(color);
        painter.drawText(QRectF(symbolRect.right() + kSpacing, 0,
                             width() - symbolRect.right() - kSpacing - kPadX, height()),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, NotchTabs::title(tab_));
    }
}

void TabButton::hoverStateChanged()
{
    hoverAnimation_.stop();
    hoverAnimation_.setStartValue(hoverLight_);
    hoverAnimation_.setEndValue(hovered() ? 1.0 : 0.0);
    hoverAnimation_.start();
    updateGeometry();
    update();
}

#include "ui/UiStyle.h"

#include <QApplication>
#include <QScrollBar>
#include <QToolTip>
#include <QWidget>

namespace UiStyle
{

QFont systemFont(qreal size, QFont::Weight weight)
{
    QFont font = QGuiApplication::font();
    // Point sizes follow the screen's dots per inch; the design's sizes are pixels.
    font.setPixelSize(qMax(1, qRound(size)));
    font.setWeight(weight);
    return font;
}

QColor accentColor()
{
    return QColor(10, 132, 255);
}

QColor orangeColor()
{
    return QColor(255, 149, 0);
}

QColor greenColor()
{
    return QColor(52, 199, 89);
}

QColor secondaryColor()
{
    return white(0.55);
}

QColor white(qreal opacity)
{
    QColor c(Qt::white);
    c.setAlphaF(float(qBound(0.0, opacity, 1.0)));
    return c;
}

QColor black(qreal opacity)
{
    QColor c(Qt::black);
    c.setAlphaF(float(qBound(0.0, opacity, 1.0)));
    return c;
}

QLinearGradient markGradient(const QPointF& from, const QPointF& to)
{
    QLinearGradient gradient(from, to);
    gradient.setColorAt(0, QColor::fromRgbF(1.0f, 0.38f, 0.45f));
    gradient.setColorAt(1, QColor::fromRgbF(1.0f, 0.62f, 0.2f));
    return gradient;
}

QString cssColor(const QColor& color)
{
    // "#AARRGGBB": rgba() would read an opacity of 1 or less as a fraction and cut the
    // rest off.
    return color.name(QColor::HexArgb);
}

namespace
{

// The raised surface of menus, tool tips and buttons on the black panels.
const QColor kRaised(44, 44, 46);

} // namespace

QPalette darkPalette()
{
    QPalette p;
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        const QColor ink = disabled ? white(0.35) : QColor(Qt::white);
        p.setColor(group, QPalette::Window, Qt::black);
        p.setColor(group, QPalette::WindowText, ink);
        p.setColor(group, QPalette::Base, QColor(28, 28, 30));
        p.setColor(group, QPalette::AlternateBase, kRaised);
        p.setColor(group, QPalette::Text, ink);
        p.setColor(group, QPalette::Button, kRaised);
        p.setColor(group, QPalette::ButtonText, ink);
        p.setColor(group, QPalette::PlaceholderText, white(0.45));
        p.setColor(group, QPalette::ToolTipBase, kRaised);
        p.setColor(group, QPalette::ToolTipText, Qt::white);
        p.setColor(group, QPalette::Highlight, accentColor());
        p.setColor(group, QPalette::HighlightedText, Qt::white);
        p.setColor(group, QPalette::Light, QColor(72, 72, 74));
        p.setColor(group, QPalette::Midlight, QColor(58, 58, 60));
        p.setColor(group, QPalette::Mid, QColor(44, 44, 46));
        p.setColor(group, QPalette::Dark, QColor(20, 20, 20));
        p.setColor(group, QPalette::Shadow, Qt::black);
    }
    return p;
}

void applyDarkLook(QWidget* widget)
{
    widget->setPalette(darkPalette());
    // Menus and tool tips are windows of their own and take no colours from the widget
    // they are opened from; they all take the dark look, so that those of the dark
    // panels match them.
    QPalette popups = darkPalette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        popups.setColor(group, QPalette::Window, kRaised);
    QApplication::setPalette(popups, "QMenu");
    QToolTip::setPalette(popups);
    // Only the bars themselves get a style sheet: one on the panel would restyle
    // everything in it.
    const QList<QScrollBar*> bars = widget->findChildren<QScrollBar*>();
    for (QScrollBar* bar : bars)
        useThinScrollBar(bar);
    if (auto* bar = qobject_cast<QScrollBar*>(widget))
        useThinScrollBar(bar);
}

void useThinScrollBar(QScrollBar* bar)
{
    bar->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: 8px; margin: 2px; }"
        "QScrollBar:horizontal { background: transparent; height: 8px; margin: 2px; }"
        "QScrollBar::handle { background: %1; border-radius: 2px; }"
        "QScrollBar::handle:hover { background: %2; }"
        "QScrollBar::handle:vertical { min-height: 24px; }"
        "QScrollBar::handle:horizontal { min-width: 24px; }"
        "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none;"
        " background: none; }"
        "QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
                           .arg(cssColor(white(0.28)), cssColor(white(0.45))));
}

} // namespace UiStyle

#include "ui/Theme.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QScrollBar>
#include <QToolTip>
#include <QWidget>

namespace Theme
{

QFont font(qreal size, QFont::Weight weight, bool tabularDigits)
{
    QFont font = QGuiApplication::font();
    // Point sizes follow the screen's dots per inch; the design's sizes are pixels.
    font.setPixelSize(qMax(1, qRound(size)));
    font.setWeight(weight);
    if (tabularDigits) {
        // Qt 6.4 cannot ask for tabular figures; most desktop fonts draw digits at one
        // width anyway, and the few that do not give way to the monospace family.
        const QFontMetricsF metrics(font);
        if (metrics.horizontalAdvance(u'1') != metrics.horizontalAdvance(u'0')) {
            font.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
            font.setStyleHint(QFont::Monospace);
        }
    }
    return font;
}

QFont withFlags(QFont font)
{
    // The family the desktop resolved the interface font to: a generic name such as
    // "Sans Serif" names no font itself, and the emoji font would then draw the spaces.
    font.setFamilies({QFontInfo(font).family(), QStringLiteral("Noto Color Emoji")});
    return font;
}

// clang-format off
QColor accent() { return QColor(10, 132, 255); }
QColor orange() { return QColor(255, 149, 0); }
QColor green() { return QColor(52, 199, 89); }
QColor secondary() { return white(0.55); }
// clang-format on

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

// clang-format off
QColor text() { return white(0.92); }
QColor textDim() { return white(0.55); }
QColor textFaint() { return white(0.32); }
QColor line() { return white(0.08); }
QColor hover() { return white(0.06); }
QColor systemRed() { return QColor(255, 69, 58); }
QColor systemOrange() { return QColor(255, 159, 10); }
QColor systemPurple() { return QColor(191, 90, 242); }
// clang-format on

QColor withOpacity(const QColor& color, qreal opacity)
{
    QColor c = color;
    c.setAlphaF(float(color.alphaF() * opacity));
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
        p.setColor(group, QPalette::Highlight, accent());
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

namespace
{
QColor srgb(qreal r, qreal g, qreal b)
{
    return QColor::fromRgbF(float(r), float(g), float(b));
}
} // namespace

namespace Editor
{
// clang-format off
QColor background() { return srgb(0.067, 0.071, 0.082); }
QColor panel() { return srgb(0.098, 0.102, 0.118); }
QColor card() { return srgb(0.114, 0.118, 0.137); }
QColor fill() { return white(0.055); }
QColor fillSelected() { return white(0.13); }
QColor accent() { return srgb(0.27, 0.48, 1.0); }
QColor green() { return srgb(0.3, 0.8, 0.47); }
QColor pink() { return srgb(0.96, 0.34, 0.52); }
QColor yellow() { return srgb(1.0, 0.78, 0.22); }
// clang-format on
} // namespace Editor

namespace Meeting
{
// clang-format off
QColor background() { return srgb(0.067, 0.067, 0.075); }
QColor card() { return white(0.045); }
QColor red() { return srgb(1.0, 0.36, 0.33); }
QColor amber() { return srgb(0.98, 0.78, 0.36); }
// clang-format on
} // namespace Meeting

} // namespace Theme

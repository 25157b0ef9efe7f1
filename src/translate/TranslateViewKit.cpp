#include "translate/TranslateViewKit.h"

#include "ui/SymbolButton.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QLabel>
#include <QPalette>
#include <QTextBoundaryFinder>
#include <QVariant>
#include <QWidget>

namespace TranslateViewKit
{

namespace
{
const char* const kToneProperty = "vxTone";
constexpr qreal kSecondaryOpacity = 0.55;
constexpr qreal kTertiaryOpacity = 0.3;
// The fill under a hovered symbol button.
constexpr qreal kHoverOpacity = 0.1;

// `button` drawn in `ink` on `palette`: its symbol at rest, unavailable and under the
// mouse, and a hover fill of the palette's own text colour.
void tint(SymbolButton* button, const QColor& ink, const QPalette& palette)
{
    SymbolButton::Look look = button->look();
    look.symbol = ink;
    look.unavailableSymbol = ink;
    look.hoverFill = primary(palette, kHoverOpacity);
    button->setLook(look);
}
} // namespace

QColor primary(const QPalette& palette, qreal opacity)
{
    QColor c = palette.color(QPalette::WindowText);
    c.setAlphaF(float(qBound(0.0, opacity, 1.0)));
    return c;
}

QColor color(Tone tone, const QPalette& palette)
{
    switch (tone) {
    case Tone::primary:
        return primary(palette, 1.0);
    case Tone::secondary:
        return primary(palette, kSecondaryOpacity);
    case Tone::tertiary:
        return primary(palette, kTertiaryOpacity);
    case Tone::accent:
        return Theme::accent();
    case Tone::orange:
        return Theme::orange();
    case Tone::green:
        return Theme::green();
    }
    return primary(palette, 1.0);
}

void setTone(QWidget* widget, Tone tone)
{
    widget->setProperty(kToneProperty, int(tone));
}

void applyTones(QWidget* root)
{
    applyTones(root, root->palette());
}

void applyTones(QWidget* root, const QPalette& base)
{
    auto paint = [&base](QWidget* widget) {
        const QVariant tone = widget->property(kToneProperty);
        if (!tone.isValid())
            return;
        if (auto* button = qobject_cast<SymbolButton*>(widget)) {
            tint(button, color(Tone(tone.toInt()), base), base);
            return;
        }
        QPalette p = widget->palette();
        p.setColor(QPalette::WindowText, color(Tone(tone.toInt()), base));
        widget->setPalette(p);
    };
    paint(root);
    for (QWidget* child : root->findChildren<QWidget*>())
        paint(child);
}

QLabel* textLabel(const QString& text, qreal size, QFont::Weight weight, Tone tone, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(Theme::font(size, weight));
    label->setProperty(kToneProperty, int(tone));
    return label;
}

void makeSelectableWrapping(QLabel* label)
{
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
}

QLabel* symbolLabel(const QString& symbol, qreal size, Tone tone, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    if (const auto glyph = Symbols::glyph(symbol); glyph && Symbols::fontAvailable()) {
        label->setFont(Symbols::font(size));
        label->setText(QString::fromUcs4(&glyph->codePoint, 1));
    }
    label->setProperty(kToneProperty, int(tone));
    return label;
}

SymbolButton* symbolButton(
    const QString& symbol, const QString& help, qreal symbolSize, Tone tone, QWidget* parent)
{
    auto* button = new SymbolButton(symbol, help, SymbolButton::panel(symbolSize), parent);
    button->setProperty(kToneProperty, int(tone));
    tint(button, color(tone, button->palette()), button->palette());
    return button;
}

QString shownPart(const QString& text, int limit)
{
    if (text.size() <= limit)
        return text;
    // Only the piece around the cut is looked at, not the whole text.
    const QString head = text.left(limit + 1);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, head);
    graphemes.setPosition(limit);
    if (!graphemes.isAtBoundary())
        graphemes.toPreviousBoundary();
    return head.left(qMax(qsizetype(0), graphemes.position())) + u'\u2026';
}

QFont captionFont()
{
    QFont font = Theme::font(9.5, QFont::ExtraBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    return font;
}

} // namespace TranslateViewKit

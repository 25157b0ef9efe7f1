#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;
class SymbolButton;

// The pieces the translation views are made of. Their colours are the desktop's
// semantic ones, taken from the palette of the view they sit in, so the same view reads
// well in the popup on a light or dark desktop and on the notch's black panel.
namespace TranslateViewKit
{

enum class Tone { primary, secondary, tertiary, accent, orange, green };

// The colour of `tone` for text drawn on `palette`'s window colour.
QColor color(Tone tone, const QPalette& palette);
// The primary text colour at an opacity, for fills and hover highlights.
QColor primary(const QPalette& palette, qreal opacity);

// Texts are drawn with the colour of their tone; applyTones() (re)colours every widget
// under `root` that has one, from `root`'s palette. Views call it when built and when
// their palette changes.
void setTone(QWidget* widget, Tone tone);
void applyTones(QWidget* root);
// The same from `base`, for a view whose palette has changed before its children's have.
void applyTones(QWidget* root, const QPalette& base);

// A label of plain text, never rich text: the texts come from other programs and the
// translation service.
QLabel* textLabel(
    const QString& text, qreal size, QFont::Weight weight, Tone tone, QWidget* parent = nullptr);
// Wraps over as many lines as the width needs and can be selected with the mouse.
void makeSelectableWrapping(QLabel* label);
// A symbol as a label of its glyph.
QLabel* symbolLabel(const QString& symbol, qreal size, Tone tone, QWidget* parent = nullptr);

// A symbol button drawn in `tone` on its view's palette, hover highlight included, so that
// it reads as well on a light desktop as on a dark one; applyTones() recolours it.
SymbolButton* symbolButton(const QString& symbol, const QString& help, qreal symbolSize,
    Tone tone = Tone::secondary, QWidget* parent = nullptr);

// How much of a text from the service a view lays out at first: a reply may hold a
// definition of a hundred thousand characters, and a label lays out all it holds.
constexpr int kShownLength = 400;
// `text` cut after at most `limit` code units, between two characters, and ended with
// "…" where it is cut; whole when it is not longer.
QString shownPart(const QString& text, int limit = kShownLength);

// Small capitals headers ("NOUN", "DEFINITIONS"): 9.5 heavy, spaced 0.6.
QFont captionFont();

} // namespace TranslateViewKit

#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <optional>

class QPainter;

// The symbols of the interface, named as the design names them ("pin.slash",
// "character.bubble"), drawn with glyphs of the Material Design icon font that Debian
// installs (fonts-material-design-icons-iconfont). One table maps every name the
// program uses; the font is loaded from its Debian path on first use.
class Symbols
{
public:
    struct Glyph {
        char32_t codePoint = 0;
        // The font has no crossed-out form of this symbol: a stroke is drawn over it.
        bool slashed = false;
    };

    // Where the Debian package puts the font.
    static QString fontPath();
    // Whether the font could be loaded; symbols are left out without it.
    static bool fontAvailable();
    // The icon font sized so that its glyphs match a symbol of `size` logical pixels.
    static QFont font(qreal size);

    // Nothing for a name outside the table. Every parameter that takes a symbol's name
    // is called `symbol`: the tests look for the names the program asks for that way.
    static std::optional<Glyph> glyph(const QString& symbol);
    static QStringList names();

    // Draws the symbol centred in `rect`; nothing for an unknown name.
    static void draw(QPainter& painter, const QRectF& rect, const QString& symbol, qreal size,
        const QColor& color);
};

#pragma once

#include "ui/FlashButton.h"
#include "ui/Theme.h"

#include <QColor>
#include <QFont>
#include <QSizePolicy>

class MainQueue;

// A painted button with words: left to right an optional symbol or mark, its title and an
// optional faint trailing text (a hot key), on a fill whose shape, colours and sizes come
// from its look. Each window family has a look of its own; a button without a title shows
// its symbol alone, centred.
class TextButton : public FlashButton
{
    Q_OBJECT

public:
    enum class Mark { none, dot, square };
    enum class Align { centre, leading };

    struct Look {
        QFont font;
        // The title's colour; an invalid colour takes the palette's window text.
        QColor ink = Qt::white;
        // The symbol's colour at rest; an invalid colour takes the title's. A button
        // shown as on draws its symbol in the title's colour.
        QColor symbolInk;
        QColor fill = Qt::transparent;
        // Under the mouse and while shown as on; invalid colours keep `fill`.
        QColor hoverFill;
        QColor activeFill;
        // A one-pixel outline inside the edge; none when invalid.
        QColor border;
        // Corner radius; a negative one makes a capsule.
        qreal radius = 0;
        // The fixed height, kept in a squeezed layout; 0 makes it the title's line with
        // `padY` above and below.
        int height = 0;
        qreal padX = 0;
        qreal padY = 0;
        // Room after the content beyond the padding, where a last letter's ink may reach
        // past its advance.
        qreal endRoom = 0;
        // How the content sits in a button wider than it needs.
        Align align = Align::centre;
        // The symbol's size, and the width of the box it is centred in (0: its size).
        qreal symbolSize = 12;
        qreal symbolWidth = 0;
        // A white mark drawn instead of a symbol.
        Mark mark = Mark::none;
        qreal markSize = 8;
        // Between the symbol or mark, the title and the trailing text.
        qreal spacing = 6;
        QFont trailingFont;
        QColor trailingInk = Theme::white(0.6);
        // The whole button's opacity while disabled.
        qreal disabledOpacity = 1;
        // Fixed hugs the content; Expanding spans the column, down to its padding alone.
        QSizePolicy::Policy widthPolicy = QSizePolicy::Fixed;
        // After a click, for `flashMs`: this symbol and title instead (none keeps them).
        QString flashSymbol;
        QString flashTitle;
    };

    // The notch's and clipboard's capsule: 11-point semibold white on translucent white,
    // a 10-point symbol.
    static Look pill();
    // The dark windows' plain text button, 28 high: white on the accent when prominent,
    // otherwise the window's text on faint white.
    static Look dark(bool prominent);
    // The image editor's toolbar button with a symbol in `tint`, 30 high, on the accent
    // while on.
    static Look labeled(const QColor& tint = Qt::white);
    // The video editor's buttons, 30 high with an outline.
    enum class Role { plain, primary, danger };
    static Look editor(Role role, bool full = false);
    // Only the title, in `font` and `ink`: no fill, no padding.
    static Look plainText(const QFont& font, const QColor& ink);

    // `title` is already localised; an empty `symbol` is none.
    TextButton(
        const QString& title, const QString& symbol, const Look& look, QWidget* parent = nullptr);
    TextButton(const QString& title, const Look& look, QWidget* parent = nullptr);

    const Look& look() const { return look_; }
    QString title() const { return text(); }
    void setTitle(const QString& title);
    QString symbol() const { return symbol_; }
    void setSymbol(const QString& symbol);
    QString trailingText() const { return trailing_; }
    void setTrailingText(const QString& text);
    // Drawn as on (the active fill); a display state only, clicks do not toggle it.
    bool active() const { return active_; }
    void setActive(bool active);
    // Where room is short, a button with a symbol shows only that; its title moves to
    // its tooltip.
    bool compact() const { return compact_ && !symbol_.isEmpty(); }
    void setCompact(bool compact);
    // The title's colour.
    void setInk(const QColor& ink);

    // Every click shows the flash symbol and title for `ms`.
    void flashOnClick(MainQueue& queue, int ms);

    // What is drawn right now.
    QColor fillColor() const;
    QColor inkColor() const;
    QColor symbolColor() const;
    QString shownTitle() const;
    QString shownSymbol() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintButton(QPainter& painter) override;
    void flashChanged() override;

private:
    bool symbolOnly() const;
    qreal leadWidth() const;
    qreal contentWidth() const;
    int buttonHeight() const;

    Look look_;
    QString symbol_;
    QString trailing_;
    bool active_ = false;
    bool compact_ = false;
};

#pragma once

#include "ui/PaintedButton.h"

#include <QColor>
#include <QFont>

// A button of the meeting views drawn on a filled shape: a rounded rectangle or a
// capsule holding, left to right, an optional white mark (a dot or a small rounded
// square) or symbol, its text, and an optional faint trailing text such as a hot key.
class FilledButton : public PaintedButton
{
    Q_OBJECT

public:
    enum class Mark { none, dot, square };

    struct Look {
        QColor fill;
        // Corner radius; a negative one makes a capsule.
        qreal radius = 8;
        QFont font;
        Mark mark = Mark::none;
        qreal markSize = 8;
        // Between the mark, the text and the trailing text.
        qreal spacing = 8;
        qreal sidePadding = 12;
        // The fixed height; the width follows the content.
        int height = 28;
        // A symbol of the symbol table drawn instead of any text, centred in a square
        // button as high as `height`.
        QString symbol;
        qreal symbolSize = 12;
        QFont trailingFont;
    };

    FilledButton(const QString& text, Look look, QWidget* parent = nullptr);

    const Look& look() const { return look_; }
    // Drawn after the text at 60 % opacity; nothing when empty.
    QString trailingText() const { return trailing_; }
    void setTrailingText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintButton(QPainter& painter) override;

private:
    qreal contentWidth() const;

    Look look_;
    QString trailing_;
};

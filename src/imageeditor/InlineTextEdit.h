#pragma once

#include "imagedoc/Annot.h"

#include <QLineEdit>

// The borderless field a new text annotation is typed into, laid over the canvas so that
// its text starts at the annotation's anchor, in the annotation's size and colours. Esc
// only gives up the keyboard; the text stays as typed.
class InlineTextEdit : public QLineEdit
{
    Q_OBJECT

public:
    // How the field shows annotation `a` at `zoom` for an image of `scale` pixels per point.
    struct Look {
        // Text size in canvas points.
        double fontSize = 0;
        QColor textColor;
        // Transparent except for speech bubbles.
        QColor background;
        double padX = 2;
        double padY = 2;
        double minWidth = 160;
        // The field's top-left corner in canvas points.
        QPointF topLeft;

        bool operator==(const Look&) const = default;
    };
    static Look lookFor(const Annot& a, double zoom, double scale);

    explicit InlineTextEdit(QWidget* parent = nullptr);

    // Applies `look` and sizes the field to its text.
    void setLook(const Look& look);
    const Look& look() const { return look_; }

signals:
    void escaped();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fitToText();
    // From the field's top-left corner to where its text starts.
    QPoint textInset() const;

    Look look_;
    QPoint padding_;
};

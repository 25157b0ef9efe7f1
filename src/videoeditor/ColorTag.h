#pragma once

#include <QColor>
#include <QWidget>

// A short tag in `color` on a capsule of the same colour, faint.
class ColorTag : public QWidget
{
    Q_OBJECT

public:
    ColorTag(const QString& text, const QColor& color, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    QColor color() const { return color_; }
    void setColor(const QColor& color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QColor color_;
};

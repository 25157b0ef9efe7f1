#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

// One symbol of the interface's symbol table in a colour, as a small fixed-size widget
// (a status mark beside a text, a feature's icon).
class SymbolLabel : public QWidget
{
    Q_OBJECT

public:
    SymbolLabel(const QString& symbol, qreal size, const QColor& color, QWidget* parent = nullptr);

    QString symbol() const { return symbol_; }
    QColor color() const { return color_; }
    void setSymbol(const QString& symbol, const QColor& color);

    // The symbol drawn on a transparent square of `side` device-independent pixels.
    static QPixmap pixmap(
        const QString& symbol, int side, const QColor& color, qreal devicePixelRatio = 1.0);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    qreal size_;
    QColor color_;
};

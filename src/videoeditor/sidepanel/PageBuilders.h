#pragma once

#include "ui/Switch.h"

#include <QColor>
#include <QWidget>
#include <optional>

class QLabel;
class QVBoxLayout;

class ColorTag;

// A symbol centred on a rounded square of its own colour, faint: the icon of page
// headers, tiles and the music row.
class IconTile : public QWidget
{
    Q_OBJECT

public:
    IconTile(const QString& symbol, const QColor& color, int side, qreal symbolSize,
        QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    QColor color_;
    qreal symbolSize_;
};

// The first row of every inspector page: its icon, its title and an optional badge.
class PanelHeader : public QWidget
{
    Q_OBJECT

public:
    PanelHeader(
        const QString& symbol, const QColor& tint, const QString& title, QWidget* parent = nullptr);

    QString title() const;
    // The badge's text, or nothing while it is hidden.
    std::optional<QString> badge() const;
    void setBadge(const std::optional<QString>& text);

private:
    QLabel* title_ = nullptr;
    ColorTag* badge_ = nullptr;
};

namespace PageBuilders
{

// The editor's switches: its own accent when on, with a white knob, filling the whole
// switch.
Switch::Look switchLook();
// A caption over a group of chips: 11.5, medium, dim.
QLabel* caption(const QString& text, QWidget* parent = nullptr);
// A column without margins for the content of a card.
QVBoxLayout* column(QWidget* owner, int spacing);
// The content of a card: a column that spans the card's width.
QWidget* cardContent(int spacing = 8);
// Draws `widget` and its children at `opacity` and lets it take input only when
// `enabled`.
void dim(QWidget* widget, bool enabled, qreal opacity);
// The opacity `widget` is drawn at.
qreal opacityOf(const QWidget* widget);

} // namespace PageBuilders

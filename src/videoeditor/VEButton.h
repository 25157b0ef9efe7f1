#pragma once

#include "ui/PaintedButton.h"

#include <QColor>
#include <optional>

namespace vx
{

// The editor's text button, 30 high, with an optional symbol before its title. `full`
// stretches it across its column; otherwise it hugs its label.
class VEButton : public PaintedButton
{
    Q_OBJECT

public:
    enum class Style { plain, primary, danger };

    VEButton(const QString& title, std::optional<QString> symbol, Style style, const QString& help,
        bool full = false, QWidget* parent = nullptr);

    QString title() const { return title_; }
    void setTitle(const QString& title);
    void setSymbol(std::optional<QString> symbol);
    Style style() const { return style_; }
    bool full() const { return full_; }

    QColor foregroundColor() const;
    QColor fillColor() const;
    QColor borderColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintButton(QPainter& painter) override;

private:
    QString title_;
    std::optional<QString> symbol_;
    Style style_;
    bool full_;
};

} // namespace vx

#pragma once

#include <QList>
#include <QPair>
#include <QVariant>
#include <QWidget>
#include <optional>

// A segmented choice: a grid of chips on a rounded track, the chip whose value equals the
// selection drawn selected. The columns are equally wide while every label fits its column
// at the full size; a longer label widens its column at the others' expense, and where the
// labels cannot all fit side by side the chips take fewer columns and more rows. Values are
// compared as QVariants, so any type Qt can compare works (ints, enums stored as ints, doubles,
// strings). A click writes the chip's value into the selection and emits selected(); a selection
// matching no chip shows none.
class ChipChoice : public QWidget
{
    Q_OBJECT

public:
    using Option = QPair<QVariant, QString>;
    // The labels' point size.
    static constexpr qreal kLabelSize = 11.5;

    ChipChoice(const QList<Option>& options, const QVariant& selection,
        std::optional<int> columns = std::nullopt, QWidget* parent = nullptr);

    QVariant selection() const { return selection_; }
    // Follows the model; emits nothing.
    void setSelection(const QVariant& value);
    const QList<Option>& options() const { return options_; }

    // The columns and rows at the current width.
    int columnCount() const;
    int rowCount() const;
    // Where chip `index` sits in the widget; empty for an index outside the options.
    QRectF chipRect(int index) const;
    // The point size the label of chip `index` is drawn at: a label wider than the whole
    // track shrinks, to at most 80 percent of the normal size, before the rest is cut off.
    qreal labelFontSize(int index) const;
    // The width chip `index` needs to show its label whole at the full size.
    qreal labelWidth(int index) const;
    bool isSelected(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    void selected(const QVariant& value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct Grid {
        int columns = 1;
        QList<qreal> widths;
    };
    // How the chips sit in a track `width` wide.
    Grid grid(int width) const;
    int askedColumns() const;
    // Per column, the width its widest label needs.
    QList<qreal> columnNeeds(int columns) const;
    int rowsFor(int columns) const;
    int chipAt(const QPointF& pos) const;

    QList<Option> options_;
    QVariant selection_;
    std::optional<int> columns_;
};

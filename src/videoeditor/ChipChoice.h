#pragma once

#include <QList>
#include <QPair>
#include <QVariant>
#include <QWidget>
#include <optional>

// A segmented choice: a grid of chips on a rounded track, the chip whose value equals the
// selection drawn selected. Values are compared as QVariants, so any type Qt can compare
// works (ints, enums stored as ints, doubles, strings). A click writes the chip's value
// into the selection and emits selected(); a selection matching no chip shows none.
class ChipChoice : public QWidget
{
    Q_OBJECT

public:
    using Option = QPair<QVariant, QString>;

    ChipChoice(const QList<Option>& options, const QVariant& selection,
        std::optional<int> columns = std::nullopt, QWidget* parent = nullptr);

    QVariant selection() const { return selection_; }
    // Follows the model; emits nothing.
    void setSelection(const QVariant& value);
    const QList<Option>& options() const { return options_; }

    int columnCount() const;
    int rowCount() const;
    // Where chip `index` sits in the widget; empty for an index outside the options.
    QRectF chipRect(int index) const;
    // The point size the label of chip `index` is drawn at: shrunk to at most 80 percent
    // of the normal size to fit before the rest is cut off.
    qreal labelFontSize(int index) const;
    bool isSelected(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void selected(const QVariant& value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int chipAt(const QPointF& pos) const;

    QList<Option> options_;
    QVariant selection_;
    std::optional<int> columns_;
};

#pragma once

#include <QLayout>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>

// Places its items left to right at their preferred sizes and wraps them into lines,
// top-aligned. `spacing` is used both between neighbours and between lines. An item
// that is the first on its line stays there however wide it is.
class FlowLayout : public QLayout
{
    Q_OBJECT

public:
    // The width a flow measures itself in when nobody proposes one.
    static constexpr qreal kDefaultWidth = 400;

    explicit FlowLayout(qreal spacing, QWidget* parent = nullptr);
    ~FlowLayout() override;

    // The size of a flow of items of `sizes` in `width` (the default width when none is
    // proposed): always that width, as high as the lines need.
    static QSizeF measure(const QList<QSizeF>& sizes, std::optional<qreal> width, qreal spacing);
    // The top-left corner of each item inside `bounds`.
    static QList<QPointF> place(const QList<QSizeF>& sizes, const QRectF& bounds, qreal spacing);

    qreal flowSpacing() const { return spacing_; }

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override { return items_.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    QList<QSizeF> itemSizes() const;

    qreal spacing_;
    QList<QLayoutItem*> items_;
};

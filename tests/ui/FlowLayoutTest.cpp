#include "ui/FlowLayout.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace
{

QList<QSizeF> sizes(std::initializer_list<QSizeF> list)
{
    return QList<QSizeF>(list);
}

// A child of a fixed preferred size.
QWidget* child(QWidget* parent, QSize size)
{
    auto* w = new QWidget(parent);
    w->setFixedSize(size);
    return w;
}

} // namespace

TEST(FlowLayout, MeasuresLinesInTheProposedWidth)
{
    struct Case {
        const char* what;
        QList<QSizeF> children;
        std::optional<qreal> width;
        QSizeF expected;
    };
    const Case cases[] = {
        {"no children", {}, 300, {300, 0}},
        {"no proposal wraps at 400", sizes({{150, 20}, {150, 20}, {150, 20}}), std::nullopt,
            {400, 45}},
        {"one line", sizes({{100, 20}, {100, 20}}), 300, {300, 20}},
        // 100 + 5 + 100 + 5 + 90 = 300 still fits; one more point does not.
        {"exactly full", sizes({{100, 20}, {100, 20}, {90, 20}}), 300, {300, 20}},
        {"one over", sizes({{100, 20}, {100, 20}, {91, 20}}), 300, {300, 45}},
        // The next line starts below the tallest child of its line.
        {"mixed heights", sizes({{100, 10}, {100, 30}, {100, 20}}), 250, {250, 55}},
        {"too wide alone", sizes({{500, 20}, {50, 10}}), 300, {300, 35}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FlowLayout::measure(c.children, c.width, 5), c.expected) << c.what;
}

TEST(FlowLayout, PlacesChildrenWhereMeasuringBrokeTheLines)
{
    const QList<QSizeF> children = sizes({{100, 10}, {100, 30}, {100, 20}, {500, 12}, {40, 8}});
    const QList<QPointF> origins = FlowLayout::place(children, QRectF(10, 20, 250, 999), 5);
    const QList<QPointF> expected = {{10, 20}, {115, 20},
        // Top-aligned lines, each below the tallest before it.
        {10, 55},
        // A child wider than the bounds starts a line of its own,
        {10, 80},
        // and the next one starts the line after it.
        {10, 97}};
    EXPECT_EQ(origins, expected);
    EXPECT_EQ(FlowLayout::measure(children, 250, 5).height(), 97 + 8 - 20);
}

TEST(FlowLayout, LaysOutWidgetsAndSkipsHiddenOnes)
{
    QWidget parent;
    auto* layout = new FlowLayout(4, &parent);
    QWidget* a = child(&parent, {60, 20});
    QWidget* hidden = child(&parent, {60, 20});
    QWidget* b = child(&parent, {60, 30});
    QWidget* c = child(&parent, {60, 20});
    for (QWidget* w : {a, hidden, b, c})
        layout->addWidget(w);
    hidden->hide();
    EXPECT_TRUE(layout->hasHeightForWidth());
    EXPECT_EQ(layout->heightForWidth(130), 30 + 4 + 20);
    EXPECT_EQ(layout->sizeHint(), QSize(400, 30));

    layout->setGeometry(QRect(0, 0, 130, 60));
    EXPECT_EQ(a->geometry(), QRect(0, 0, 60, 20));
    EXPECT_EQ(b->geometry(), QRect(64, 0, 60, 30));
    EXPECT_EQ(c->geometry(), QRect(0, 34, 60, 20));
}

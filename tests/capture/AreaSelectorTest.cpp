#include "capture/AreaSelector.h"

#include "SelectorInput.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

class AreaSelectorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        screen = QGuiApplication::primaryScreen();
        ASSERT_NE(screen, nullptr);
        frozen = QImage(screen->geometry().size(), QImage::Format_RGB32);
        frozen.fill(Qt::white);
    }
    void TearDown() override
    {
        if (AreaSelector::current())
            AreaSelector::current()->finish(std::nullopt);
        // The completion writes into this fixture: it runs before the fixture goes.
        EXPECT_TRUE(selectorAnswered());
    }

    // Starts a selection whose answers land in `results`; returns the primary's view.
    SelectionView* begin(const FrozenScreens& images, const QString& hint = "hint")
    {
        AreaSelector::begin(hint, images,
            [this](const std::optional<AreaSelection>& result) { results.push_back(result); });
        EXPECT_NE(AreaSelector::current(), nullptr);
        for (SelectionView* view : AreaSelector::current()->views()) {
            if (view->screen0() == screen)
                return view;
        }
        ADD_FAILURE() << "no view for the primary screen";
        return nullptr;
    }
    // Waits for the completion, which never comes inside the event that ended the selection.
    void expectAnswers(size_t count)
    {
        EXPECT_LT(results.size(), count);
        EXPECT_TRUE(QTest::qWaitFor([&] { return results.size() >= count; }, 10000));
        EXPECT_EQ(results.size(), count);
    }
    // The selection is still running: nothing ended it, so no answer is on its way.
    void expectStillSelecting()
    {
        EXPECT_NE(AreaSelector::current(), nullptr);
        EXPECT_EQ(AreaSelector::completionsWaiting(), 0);
        EXPECT_TRUE(results.empty());
    }

    QScreen* screen = nullptr;
    QImage frozen;
    std::vector<std::optional<AreaSelection>> results;
};

TEST_F(AreaSelectorTest, ADragChoosesThatAreaInGlobalCoordinates)
{
    QPointer<SelectionView> view = begin({{screen, frozen}});
    ASSERT_TRUE(view);
    EXPECT_EQ(view->geometry(), screen->geometry());
    EXPECT_EQ(view->mousePoint(), QPointF(0, screen->geometry().height()));
    dragOn(view, {120, 90}, {20, 40});
    expectAnswers(1);
    ASSERT_TRUE(results[0]);
    EXPECT_EQ(results[0]->screen, screen);
    EXPECT_EQ(results[0]->rect, QRectF(20, 40, 100, 50).translated(screen->geometry().topLeft()));
    EXPECT_EQ(results[0]->frozen, frozen);
    EXPECT_EQ(AreaSelector::current(), nullptr);
    EXPECT_TRUE(!view || !view->isVisible());
}

TEST_F(AreaSelectorTest, StrayClicksAndTinyDragsKeepTheOverlayUp)
{
    SelectionView* view = begin({{screen, frozen}});
    ASSERT_TRUE(view);
    for (const QPointF end : {QPointF(50, 50), QPointF(54, 80), QPointF(80, 54)}) {
        dragOn(view, {50, 50}, end);
        EXPECT_FALSE(view->selection()) << end.x() << "," << end.y();
        EXPECT_TRUE(view->isVisible());
    }
    expectStillSelecting();
    dragOn(view, {50, 50}, {55, 55});
    expectAnswers(1);
    ASSERT_TRUE(results[0]);
    EXPECT_EQ(results[0]->rect.size(), QSizeF(5, 5));
}

TEST_F(AreaSelectorTest, DragsToTheEdgesTakeTheLastPixelAndStopThere)
{
    const double w = screen->geometry().width();
    const double h = screen->geometry().height();
    // The pointer stops on the last pixel (w - 1, h - 1); a grab still reports positions
    // beyond the overlay when it crosses onto another screen.
    const struct {
        QPointF from, to;
        QRectF expected;
    } cases[] = {
        {{0, 0}, {w - 1, h - 1}, {0, 0, w, h}},
        {{w - 1, h - 1}, {0, 0}, {0, 0, w, h}},
        {{w - 1, 0}, {0, h - 1}, {0, 0, w, h}},
        {{0, h - 1}, {w - 1, 0}, {0, 0, w, h}},
        {{0, 0}, {w + 300, h + 200}, {0, 0, w, h}},
        {{w - 120, h - 80}, {w - 1, h - 1}, {w - 120, h - 80, 120, 80}},
        {{w - 120, h - 80}, {w + 40, h - 30}, {w - 120, h - 80, 120, 50}},
        {{w - 120, h - 80}, {w - 70, h + 40}, {w - 120, h - 80, 50, 80}},
        {{100, 100}, {-50, -60}, {0, 0, 100, 100}},
        {{100, 100}, {-50, 40}, {0, 40, 100, 60}},
        {{100, 100}, {40, -60}, {40, 0, 60, 100}},
        // Short of the edge nothing changes.
        {{100, 100}, {w - 2, h - 2}, {100, 100, w - 102, h - 102}},
    };
    for (const auto& c : cases) {
        results.clear();
        SelectionView* view = begin({{screen, frozen}});
        ASSERT_TRUE(view);
        dragOn(view, c.from, c.to);
        expectAnswers(1);
        ASSERT_TRUE(results[0]);
        EXPECT_EQ(results[0]->rect, c.expected.translated(screen->geometry().topLeft()))
            << c.from.x() << "," << c.from.y() << " -> " << c.to.x() << "," << c.to.y();
    }
}

TEST_F(AreaSelectorTest, KeysChooseTheWholeScreenOrCancel)
{
    const struct {
        Qt::Key key;
        bool chooses;
    } cases[] = {{Qt::Key_Space, true}, {Qt::Key_Return, true}, {Qt::Key_Enter, true},
        {Qt::Key_Escape, false}};
    for (const auto& c : cases) {
        results.clear();
        SelectionView* view = begin({{screen, frozen}});
        ASSERT_TRUE(view);
        QTest::keyClick(view, c.key);
        expectAnswers(1);
        ASSERT_EQ(results[0].has_value(), c.chooses) << c.key;
        if (c.chooses) {
            EXPECT_EQ(results[0]->rect, QRectF(screen->geometry()));
        }
    }
    // Other keys do nothing.
    results.clear();
    SelectionView* view = begin({{screen, frozen}});
    QTest::keyClick(view, Qt::Key_A);
    expectStillSelecting();
}

TEST_F(AreaSelectorTest, RightClickAndANewerSelectionCancel)
{
    SelectionView* view = begin({{screen, frozen}});
    sendMouse(view, QEvent::MouseButtonPress, {30, 30}, Qt::RightButton, Qt::RightButton);
    expectAnswers(1);
    EXPECT_FALSE(results[0]);

    begin({});
    SelectionView* second = begin({{screen, frozen}});
    expectAnswers(2);
    EXPECT_FALSE(results[1]);
    // The second selection goes on normally.
    QTest::keyClick(second, Qt::Key_Space);
    expectAnswers(3);
    EXPECT_TRUE(results[2]);
}

TEST_F(AreaSelectorTest, ShiftKeepsTheSelectionSquare)
{
    struct Case {
        QPointF start, point, corner;
    };
    const QSizeF bounds(400, 300);
    for (const Case& c : {Case{{100, 100}, {60, 130}, {60, 140}},
             Case{{100, 100}, {130, 60}, {140, 60}}, Case{{100, 100}, {80, 50}, {50, 50}},
             // Toward an edge, the square is as large as the room there.
             Case{{350, 100}, {420, 160}, {400, 150}}, Case{{100, 280}, {130, 360}, {120, 300}},
             Case{{30, 100}, {-10, 20}, {0, 70}}}) {
        const QPointF corner = SelectionView::squared(c.start, c.point, bounds);
        EXPECT_EQ(corner, c.corner) << c.start.x() << "," << c.start.y();
        EXPECT_EQ(std::abs(corner.x() - c.start.x()), std::abs(corner.y() - c.start.y()));
    }
    SelectionView* view = begin({{screen, frozen}});
    // Up and to the left.
    dragOn(view, {200, 200}, {150, 120}, Qt::ShiftModifier);
    expectAnswers(1);
    ASSERT_TRUE(results[0]);
    EXPECT_EQ(results[0]->rect, QRectF(120, 120, 80, 80).translated(screen->geometry().topLeft()));
}

TEST(SelectionViewTest, SizeLabelShowsPixelsAndStaysOnTheScreen)
{
    EXPECT_EQ(SelectionView::sizeText({100, 50}, 2), QStringLiteral("200 × 100"));
    EXPECT_EQ(SelectionView::sizeText({10.7, 3.9}, 1), QStringLiteral("10 × 3"));
    // Just below the selection...
    EXPECT_EQ(SelectionView::sizeLabelOrigin({40, 100, 50, 100}, 29, 600), QPointF(40, 201));
    // ...but never closer than 6 points to the bottom edge.
    EXPECT_EQ(SelectionView::sizeLabelOrigin({40, 500, 50, 90}, 29, 600), QPointF(40, 565));
}

TEST_F(AreaSelectorTest, DimmingLeavesTheSelectionClear)
{
    for (const bool withPicture : {true, false}) {
        SelectionView* view = withPicture ? begin({{screen, frozen}}) : begin({});
        ASSERT_TRUE(view);
        EXPECT_EQ(view->hasFrozenImage(), withPicture);
        const QPointF start(100, 100);
        sendMouse(view, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        sendMouse(view, QEvent::MouseMove, {200, 160}, Qt::NoButton, Qt::LeftButton);
        QImage shown(view->size(), QImage::Format_ARGB32_Premultiplied);
        shown.fill(Qt::white);
        view->render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);
        const int dimmed = qRound(255 * (withPicture ? 0.6 : 0.75));
        EXPECT_NEAR(qRed(shown.pixel(20, 20)), dimmed, 2);
        EXPECT_EQ(shown.pixel(150, 130), qRgb(255, 255, 255));
        EXPECT_EQ(
            view->sizeLabelText(), SelectionView::sizeText({100, 60}, screen->devicePixelRatio()));
        EXPECT_FALSE(view->sizeLabelRect().isEmpty());
        AreaSelector::current()->finish(std::nullopt);
    }
}

} // namespace

#include "notch/NotchRootView.h"

#include "notch/NotchFixture.h"
#include "notch/ToastContent.h"
#include "notch/VerticalScrollArea.h"
#include "support/TestSupport.h"
#include "support/fake/FakeAnimationDriver.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QToolTip>
#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace
{

class NotchRootViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        model->setNotchSize({150, 24});
        root.resize(780, 348);
        root.show();
    }

    NotchFixture f;
    std::unique_ptr<NotchModel> model{f.newModel()};
    NotchRootView root{*model, f.clips, f.hints};
};

} // namespace

TEST_F(NotchRootViewTest, AStateChangeSpringsSizeCornersAndShadowTogether)
{
    using A = NotchRootView::Appearance;
    EXPECT_EQ(root.currentAppearance(), (A{{162, 24}, 6, 10, 0}));
    EXPECT_EQ(root.silhouetteRect(), QRectF(309, 0, 162, 24));
    EXPECT_EQ(root.shownContent(), nullptr);

    FakeAnimationDriver animations;
    model->setState(NotchState::expanded);
    EXPECT_TRUE(root.animating());
    // Part way, every property is between its two ends.
    animations.advance(60);
    const A mid = root.currentAppearance();
    EXPECT_GT(mid.size.width(), 162);
    EXPECT_LT(mid.size.width(), 720);
    EXPECT_GT(mid.topRadius, 6);
    EXPECT_GT(mid.shadowOpacity, 0);
    animations.advance(NotchRootView::springDurationMs());
    EXPECT_FALSE(root.animating());
    EXPECT_EQ(root.currentAppearance(), (A{{720, 318}, 12, 22, 0.45}));
    EXPECT_EQ(root.silhouetteRect(), QRectF(30, 0, 720, 318));
}

TEST_F(NotchRootViewTest, ShowsTheContentOfTheState)
{
    auto* recording = new QWidget;
    auto* meeting = new QWidget;
    auto* expanded = new QWidget;
    root.setRecordingPill(recording);
    root.setMeetingPill(meeting);
    root.setExpandedContent(expanded);

    model->setMeeting(true);
    EXPECT_EQ(root.shownContent(), meeting);
    // The recording pill wins while both run; a pill shows at once, with no spring.
    model->setRecording(true);
    EXPECT_EQ(root.shownContent(), recording);
    EXPECT_TRUE(recording->isVisible());
    EXPECT_FALSE(meeting->isVisible());
    EXPECT_FALSE(root.animating());
    EXPECT_EQ(root.currentAppearance().size, QSizeF(352, 24));
    // Content sits on the silhouette, 12 in from each side.
    EXPECT_EQ(recording->geometry(), QRect(226, 0, 328, 24));

    model->setState(NotchState::toast);
    EXPECT_EQ(root.shownContent(), root.toastContent());
    EXPECT_FALSE(recording->isVisible());
    EXPECT_EQ(root.toastContent()->geometry(), QRect(172, 0, 436, 74));

    model->setState(NotchState::expanded);
    EXPECT_TRUE(expanded->isVisible());
    EXPECT_FALSE(root.toastContent()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return !root.animating(); }, 2000));
    EXPECT_EQ(expanded->graphicsEffect(), nullptr);
}

TEST_F(NotchRootViewTest, TellsThePanelEveryTimeTheSilhouetteMoves)
{
    int changes = 0;
    QObject::connect(&root, &NotchRootView::silhouetteChanged, [&] { ++changes; });
    model->setState(NotchState::toast);
    ASSERT_TRUE(waitUntil([&] { return !root.animating(); }, 2000));
    // One for each frame of the spring, not only its end.
    EXPECT_GT(changes, 5);
    EXPECT_EQ(root.silhouette().boundingRect(), QRectF(160, 0, 460, 74));
}

namespace
{

// A plain white panel that counts how often it is painted.
class CountingPanel : public QWidget
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        ++paints;
        QPainter(this).fillRect(rect(), Qt::white);
    }
};

} // namespace

TEST_F(NotchRootViewTest, ContentComesInFadingAndGrowingButIsRenderedOnlyOnce)
{
    auto* content = new CountingPanel;
    root.setExpandedContent(content);
    int paintsWhileMoving = 0;
    std::vector<QRgb> centre;
    QObject::connect(&root, &NotchRootView::silhouetteChanged, [&] {
        if (!root.animating())
            return;
        paintsWhileMoving = content->paints;
        const qreal t
            = std::clamp((root.currentAppearance().size.height() - 24) / (318 - 24), 0.0, 1.0);
        if (t > 0.3 && t < 0.7 && centre.empty()) {
            const QImage shot = root.grab().toImage();
            // The top edge stays put while the sides come in from 96 %.
            centre = {
                shot.pixel(390, 4), shot.pixel(43, 100), shot.pixel(736, 100), shot.pixel(10, 100)};
        }
    });
    // The transition steps on the test's clock, so a busy machine cannot skip the frames
    // part way, nor let the fade and the growth drift apart.
    FakeAnimationDriver animations;
    model->setState(NotchState::expanded);
    for (int ms = 0; root.animating() && ms < 2000; ms += 8)
        animations.advance(8);
    ASSERT_FALSE(root.animating());
    // Once for the picture the transition draws; the frames only draw that picture.
    EXPECT_GE(paintsWhileMoving, 1);
    EXPECT_LE(paintsWhileMoving, 2);
    ASSERT_EQ(centre.size(), 4u);
    // Part way the white panel shows through, half faded, on the black silhouette...
    EXPECT_GT(qGray(centre[0]), 40);
    EXPECT_LT(qGray(centre[0]), 240);
    // ...and its sides, drawn short of their full width, leave what lies beside them.
    EXPECT_EQ(centre[1], centre[3]);
    EXPECT_EQ(centre[2], centre[3]);
    // At rest the live content draws itself again, in full.
    ASSERT_TRUE(waitUntil([&] { return content->paints > paintsWhileMoving; }, 2000));
    EXPECT_EQ(root.grab().toImage().pixel(390, 100), qRgb(255, 255, 255));
}

namespace
{

// How light most of a widget is drawn, text aside: the median grey, 0 black to 1 white.
double lightness(QWidget& widget)
{
    const QImage image = widget.grab().toImage();
    std::vector<int> greys;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            greys.push_back(qGray(image.pixel(x, y)));
    }
    if (greys.empty())
        return 1;
    std::nth_element(greys.begin(), greys.begin() + greys.size() / 2, greys.end());
    return greys[greys.size() / 2] / 255.0;
}

} // namespace

TEST_F(NotchRootViewTest, MenusToolTipsButtonsAndScrollBarsInsideAreDark)
{
    auto* inside = new QWidget(&root);
    inside->setGeometry(20, 40, 400, 260);
    auto* button = new QPushButton(QStringLiteral("Try again"), inside);
    button->move(0, 0);
    auto* tall = new QWidget;
    tall->setFixedSize(180, 2000);
    auto* scroll = new VerticalScrollArea(tall, inside);
    scroll->setGeometry(0, 60, 200, 120);
    inside->show();

    QMenu menu(inside);
    menu.addAction(QStringLiteral("Copy"));
    menu.addAction(QStringLiteral("Pin"));
    menu.popup(root.mapToGlobal(QPoint(40, 40)));
    ASSERT_TRUE(waitUntil([&] { return menu.isVisible(); }));
    EXPECT_LT(lightness(menu), 0.3);
    EXPECT_LT(lightness(*button), 0.3);

    QToolTip::showText(button->mapToGlobal(QPoint(4, 4)), QStringLiteral("Whole text"), button);
    QWidget* tip = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->inherits("QTipLabel") && w->isVisible())
                tip = w;
        }
        return tip != nullptr;
    }));
    EXPECT_LT(lightness(*tip), 0.3);
    QToolTip::hideText();

    // A thin bar with no arrow buttons at its ends.
    QScrollBar* bar = scroll->verticalScrollBar();
    EXPECT_LE(bar->width(), 10);
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = Qt::Vertical;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.pageStep = bar->pageStep();
    option.sliderPosition = bar->value();
    option.subControls = QStyle::SC_All;
    for (const auto arrow : {QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine})
        EXPECT_TRUE(
            bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, arrow, bar).isEmpty());
}

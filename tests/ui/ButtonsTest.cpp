#include "ui/Rendered.h"
#include "ui/Switch.h"
#include "ui/SymbolButton.h"
#include "ui/TextButton.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

TEST(SymbolButton, PanelColourFollowsActiveThenTintThenSecondary)
{
    SymbolButton plain("trash", "Delete", SymbolButton::panel(12));
    EXPECT_EQ(plain.symbolColor(), Theme::secondary());

    SymbolButton tinted("trash", "Delete", SymbolButton::panel(12, QColor(Qt::red)));
    EXPECT_EQ(tinted.symbolColor(), QColor(Qt::red));
    // A toggled-on button shows the accent colour even when it has a tint.
    SymbolButton active("trash", "Delete", SymbolButton::panel(12, QColor(Qt::red)));
    active.setActive(true);
    EXPECT_EQ(active.symbolColor(), Theme::accent());
    active.setActive(false);
    EXPECT_EQ(active.symbolColor(), QColor(Qt::red));
    EXPECT_EQ(active.toolTip(), "Delete");
    // A new look takes effect at once, its size included.
    active.setLook(SymbolButton::panel(13));
    EXPECT_EQ(active.symbolColor(), Theme::secondary());
    EXPECT_EQ(active.size(), QSize(28, 28));
}

TEST(SymbolButton, TheWholeSquareTakesTheClick)
{
    SymbolButton button("pin", "Pin", SymbolButton::panel(13));
    EXPECT_EQ(button.size(), QSize(28, 28));
    QSignalSpy clicks(&button, &QAbstractButton::clicked);
    for (QPoint corner : {QPoint(0, 0), QPoint(27, 0), QPoint(0, 27), QPoint(27, 27)})
        QTest::mouseClick(&button, Qt::LeftButton, {}, corner);
    EXPECT_EQ(clicks.count(), 4);
    EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);
}

namespace
{

void sendEnter(QWidget& widget)
{
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(&widget, &enter);
}

void sendLeave(QWidget& widget)
{
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&widget, &leave);
}

} // namespace

TEST(PaintedButton, TheHoverLookComesWithTheMouseAndGoesWithIt)
{
    SymbolButton icon("trash", "Delete", SymbolButton::panel(12));
    TextButton pill("Ghim", QStringLiteral("pin"), TextButton::pill());
    for (PaintedButton* button : std::initializer_list<PaintedButton*>{&icon, &pill}) {
        SCOPED_TRACE(button->metaObject()->className());
        button->resize(button->sizeHint());
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
        EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
        QSignalSpy changes(button, &PaintedButton::hoverChanged);
        const QImage resting = rendered(*button);

        sendEnter(*button);
        sendEnter(*button);
        EXPECT_TRUE(button->hovered());
        EXPECT_NE(rendered(*button), resting);

        sendLeave(*button);
        EXPECT_FALSE(button->hovered());
        EXPECT_EQ(rendered(*button), resting);
        // One change each way, however often the mouse is reported inside.
        ASSERT_EQ(changes.count(), 2);
        EXPECT_TRUE(changes[0][0].toBool());
        EXPECT_FALSE(changes[1][0].toBool());
    }
    sendEnter(pill);
    EXPECT_EQ(pill.fillColor(), Theme::white(0.22));
}

TEST(Switch, KnobSitsRightWhileOnAndFollowingEmitsNothing)
{
    struct Case {
        const char* name;
        Switch::Look look;
        QRectF offKnob;
        QRectF onKnob;
    };
    const Switch::Look filling{Qt::blue, Qt::gray, Qt::white, Qt::white, 0};
    const Case cases[] = {
        {"inset track", Switch::panelLook(), {2, 2, 11, 11}, {13, 2, 11, 11}},
        {"full track", filling, {1.5, 1.5, 12, 12}, {12.5, 1.5, 12, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Switch toggle(c.look, "Sound");
        EXPECT_EQ(toggle.size(), QSize(26, 15));
        EXPECT_EQ(toggle.toolTip(), "Sound");
        EXPECT_EQ(toggle.knobRect(), c.offKnob);
        EXPECT_EQ(toggle.trackColor(), c.look.offTrack);

        QSignalSpy toggles(&toggle, &QAbstractButton::toggled);
        QTest::mouseClick(&toggle, Qt::LeftButton, {}, QPoint(3, 7));
        EXPECT_EQ(toggles.count(), 1);
        EXPECT_TRUE(toggle.isChecked());
        EXPECT_EQ(toggle.knobRect(), c.onKnob);
        EXPECT_EQ(toggle.trackColor(), c.look.onTrack);

        toggle.follow(false);
        EXPECT_FALSE(toggle.isChecked());
        EXPECT_EQ(toggles.count(), 1);
        toggle.setEnabled(false);
        EXPECT_EQ(toggle.knobColor(), c.look.disabledKnob);
    }
}

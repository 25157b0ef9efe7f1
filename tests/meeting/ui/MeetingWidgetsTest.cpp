#include "core/TextLookup.h"
#include "meeting/ui/SpeakerNamePrompt.h"
#include "support/TestSupport.h"
#include "ui/SymbolButton.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

// Tells `widget` the mouse came in (true) or went away.
void hover(QWidget& widget, bool inside)
{
    const QPointF at(2, 2);
    QEnterEvent enter(at, at, at);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&widget, inside ? static_cast<QEvent*>(&enter) : &leave);
}

} // namespace

TEST(QuietSymbolButton, ActiveOutranksHoverAndTintIsTheRestingColour)
{
    struct Case {
        bool active;
        bool hovered;
        QColor symbol;
        QColor background;
    };
    const QColor tint = Theme::Meeting::red();
    const Case cases[] = {
        {false, false, tint, Qt::transparent},
        {false, true, Theme::text(), Theme::hover()},
        {true, false, Theme::text(), Theme::white(0.12)},
        {true, true, Theme::text(), Theme::white(0.12)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "active " << c.active << " hovered " << c.hovered);
        SymbolButton button("mic.slash", "Mute", SymbolButton::quiet(tint));
        button.setActive(c.active);
        if (c.hovered)
            hover(button, true);
        EXPECT_EQ(button.symbolColor(), c.symbol);
        EXPECT_EQ(button.fillColor(), c.background);
        hover(button, false);
        EXPECT_EQ(button.symbolColor(), c.active ? Theme::text() : tint);
    }
}

TEST(QuietSymbolButton, TheWholeSquareTakesTheClick)
{
    SymbolButton button("xmark", "Close", SymbolButton::quiet(Theme::textDim()));
    EXPECT_EQ(button.size(), QSize(30, 30));
    EXPECT_EQ(button.toolTip(), "Close");
    EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);
    QSignalSpy clicks(&button, &QAbstractButton::clicked);
    for (QPoint corner : {QPoint(0, 0), QPoint(29, 0), QPoint(0, 29), QPoint(29, 29)})
        QTest::mouseClick(&button, Qt::LeftButton, {}, corner);
    EXPECT_EQ(clicks.count(), 4);
    EXPECT_FALSE(button.isChecked());
}

TEST(SpeakerNamePrompt, SaveReturnsTheTrimmedNameOrNothing)
{
    struct Case {
        const char* initial;
        const char* typed; // nullptr: the field is left as it opened
        bool save;
        std::optional<QString> result;
    };
    const Case cases[] = {
        {"Lan", nullptr, true, QString("Lan")},
        {"", "  Anh Nam\n", true, QString("Anh Nam")},
        {"Lan", "", true, std::nullopt},
        {"", "   ", true, std::nullopt},
        {"Lan", "Khách", false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : c.initial);
        SpeakerNamePrompt prompt("Đổi tên người nói", c.initial);
        EXPECT_EQ(prompt.field()->text(), c.initial);
        if (c.typed)
            prompt.field()->setText(c.typed);
        (c.save ? prompt.saveButton() : prompt.cancelButton())->click();
        EXPECT_EQ(prompt.name(), c.result);
    }
}

TEST(SpeakerNamePrompt, ReturnSavesFromTheFieldInTheInterfaceLanguage)
{
    SpeakerNamePrompt prompt("Tên người nói", "");
    EXPECT_EQ(prompt.windowTitle(), "Tên người nói");
    EXPECT_EQ(prompt.field()->size(), QSize(240, 24));
    EXPECT_EQ(prompt.field()->placeholderText(), L("Ví dụ: Anh Nam, Chị Lan, Khách hàng…"));
    EXPECT_EQ(prompt.saveButton()->text(), L("Lưu"));
    EXPECT_EQ(prompt.cancelButton()->text(), L("Huỷ"));

    prompt.show();
    QApplication::setActiveWindow(&prompt);
    ASSERT_TRUE(waitUntil([&] { return prompt.field()->hasFocus(); }));
    QTest::keyClicks(prompt.field(), " Lan ");
    QTest::keyClick(prompt.field(), Qt::Key_Return);
    EXPECT_FALSE(prompt.isVisible());
    EXPECT_EQ(prompt.name(), QString("Lan"));
}

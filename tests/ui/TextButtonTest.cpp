// The one text button: each window family's look, its size, what a click does and does not
// do, the flash after a click.
#include "ui/TextButton.h"

#include "support/fake/FakeMainQueue.h"
#include "ui/Rendered.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QEnterEvent>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <cmath>
#include <gtest/gtest.h>

namespace
{

void hover(QWidget& widget)
{
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(&widget, &enter);
}

// The strongest opacity anywhere in the picture.
int maxAlpha(const QImage& image)
{
    int most = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            most = std::max(most, qAlpha(image.pixel(x, y)));
    return most;
}

} // namespace

TEST(TextButton, EachLookHasItsSizesAndFills)
{
    using Role = TextButton::Role;
    const QFont semibold12 = Theme::font(12, QFont::DemiBold);
    const qreal pillLine = QFontMetricsF(Theme::font(11, QFont::DemiBold)).height();
    const struct Case {
        const char* name;
        TextButton::Look look;
        QString symbol;
        // The room around the title: padding, the symbol with its gap, room at the end.
        qreal extra;
        int height;
        QColor rest;
        QColor hovered;
    } cases[] = {
        {"pill", TextButton::pill(), "pin", 2 * 9 + std::max(12.0, pillLine * 0.9) + 4,
            int(std::ceil(pillLine + 10)), Theme::white(0.12), Theme::white(0.22)},
        {"pill without symbol", TextButton::pill(), "", 2 * 9, int(std::ceil(pillLine + 10)),
            Theme::white(0.12), Theme::white(0.22)},
        {"dark, prominent", TextButton::dark(true), "", 24, 28, Theme::accent(), Theme::accent()},
        {"dark", TextButton::dark(false), "", 24, 28, Theme::white(0.07), Theme::white(0.14)},
        {"labeled", TextButton::labeled(Qt::red), "pin", 2 * 10 + 12 + 5, 30, Theme::white(0.07),
            Theme::white(0.14)},
        {"editor plain", TextButton::editor(Role::plain), "", 26, 30, Theme::white(0.06),
            Theme::white(0.12)},
        {"editor primary", TextButton::editor(Role::primary), "doc.on.doc", 26 + 13 + 6, 30,
            Theme::Editor::accent(), Theme::withOpacity(Theme::Editor::accent(), 0.85)},
        {"editor danger", TextButton::editor(Role::danger), "trash", 26 + 13 + 6, 30,
            Theme::withOpacity(Theme::systemRed(), 0.1),
            Theme::withOpacity(Theme::systemRed(), 0.2)},
        {"plain text", TextButton::plainText(semibold12, Qt::gray), "", 2,
            int(std::ceil(QFontMetricsF(semibold12).height())), Qt::transparent, Qt::transparent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextButton button("Ghim lại", c.symbol, c.look);
        const qreal title = QFontMetricsF(c.look.font).horizontalAdvance("Ghim lại");
        EXPECT_EQ(button.sizeHint(), QSize(int(std::ceil(title + c.extra)), c.height));
        EXPECT_EQ(button.fillColor(), c.rest);
        hover(button);
        EXPECT_EQ(button.fillColor(), c.hovered);
    }
    // The editor's outline is brighter on its accent, and its danger words are red.
    EXPECT_EQ(TextButton::editor(Role::primary).border, Theme::white(0.15));
    EXPECT_EQ(TextButton::editor(Role::plain).border, Theme::line());
    EXPECT_EQ(TextButton(" ", TextButton::editor(Role::danger)).inkColor(),
        QColor::fromRgbF(1.0f, 0.45f, 0.45f));
}

TEST(TextButton, InkAndSymbolColours)
{
    // Without an ink of its own the title takes the window's text colour.
    TextButton quiet("Huỷ", TextButton::dark(false));
    QPalette palette = quiet.palette();
    palette.setColor(QPalette::WindowText, Qt::green);
    quiet.setPalette(palette);
    EXPECT_EQ(quiet.inkColor(), QColor(Qt::green));
    EXPECT_EQ(TextButton("Lưu", TextButton::dark(true)).inkColor(), QColor(Qt::white));

    // The symbol keeps its tint until the button is shown as on.
    TextButton labeled("Thay nền", "pin", TextButton::labeled(Qt::red));
    EXPECT_EQ(labeled.symbolColor(), QColor(Qt::red));
    labeled.setActive(true);
    EXPECT_EQ(labeled.fillColor(), Theme::accent());
    EXPECT_EQ(labeled.symbolColor(), QColor(Qt::white));
    hover(labeled);
    EXPECT_EQ(labeled.fillColor(), Theme::accent());
    labeled.setActive(false);
    EXPECT_EQ(labeled.fillColor(), Theme::white(0.14));
    EXPECT_EQ(labeled.symbolColor(), QColor(Qt::red));
}

TEST(TextButton, CompactShowsTheSymbolAloneAndTitlesItsTooltip)
{
    TextButton pill("Dịch", "character.bubble", TextButton::pill());
    const QSize full = pill.sizeHint();
    pill.setCompact(true);
    EXPECT_TRUE(pill.compact());
    EXPECT_LT(pill.sizeHint().width(), full.width());
    EXPECT_EQ(pill.sizeHint().height(), full.height());
    EXPECT_EQ(pill.toolTip(), "Dịch");
    pill.setCompact(false);
    EXPECT_EQ(pill.sizeHint(), full);
    EXPECT_EQ(pill.toolTip(), "");

    // Without a symbol there is nothing to shrink to, and a help tooltip is left alone.
    TextButton words("Dịch", TextButton::pill());
    words.setToolTip("help");
    words.setCompact(true);
    EXPECT_FALSE(words.compact());
    EXPECT_EQ(words.toolTip(), "help");

    // A symbol without a title makes a square as high as the button.
    TextButton::Look square = TextButton::dark(false);
    EXPECT_EQ(TextButton("", "gear", square).sizeHint(), QSize(28, 28));
}

TEST(TextButton, ClicksAnywhereOnItOnlyWhileEnabled)
{
    TextButton button("Xuất", "square.and.arrow.up", TextButton::editor(TextButton::Role::plain));
    button.resize(button.sizeHint());
    EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(button.focusPolicy(), Qt::NoFocus);
    QSignalSpy clicks(&button, &QAbstractButton::clicked);
    const QRect r = button.rect();
    for (QPoint at : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight(), r.center()})
        QTest::mouseClick(&button, Qt::LeftButton, {}, at);
    EXPECT_EQ(clicks.count(), 5);
    button.setEnabled(false);
    QTest::mouseClick(&button, Qt::LeftButton, {}, r.center());
    EXPECT_EQ(clicks.count(), 5);
}

TEST(TextButton, ADisabledButtonFadesByItsLooksOpacity)
{
    for (const qreal opacity : {0.6, 0.4, 1.0}) {
        SCOPED_TRACE(opacity);
        TextButton::Look look = TextButton::plainText(Theme::font(14, QFont::Bold), Qt::white);
        look.disabledOpacity = opacity;
        TextButton button("Sao chép", look);
        button.resize(button.sizeHint());
        const int enabled = maxAlpha(rendered(button));
        ASSERT_GT(enabled, 250);
        button.setEnabled(false);
        EXPECT_NEAR(maxAlpha(rendered(button)), enabled * opacity, 3);
    }
}

TEST(TextButton, FullSpansTheColumnAndShortensItsTitleBelowItsWidth)
{
    QWidget column;
    auto* layout = new QVBoxLayout(&column);
    layout->setContentsMargins(0, 0, 0, 0);
    using Role = TextButton::Role;
    auto* hugging = new TextButton("Lưu bản mới", TextButton::editor(Role::plain));
    auto* full = new TextButton("Lưu bản mới", TextButton::editor(Role::plain, true));
    layout->addWidget(hugging);
    layout->addWidget(full);
    column.resize(300, 100);
    column.show();
    layout->activate();
    EXPECT_EQ(hugging->width(), hugging->sizeHint().width());
    EXPECT_LT(hugging->width(), 150);
    EXPECT_EQ(full->width(), 300);
    EXPECT_EQ(full->minimumSizeHint(), QSize(26, 30));
    EXPECT_EQ(hugging->minimumSizeHint(), hugging->sizeHint());

    // Squeezed, the title ends in an ellipsis before the padding instead of running into it:
    // the last 13 pixels look as those of a button without words.
    full->setFixedWidth(60);
    layout->activate();
    TextButton blank("", TextButton::editor(Role::plain, true));
    blank.resize(full->size());
    const QImage squeezed = rendered(*full);
    const QImage empty = rendered(blank);
    ASSERT_NE(squeezed, empty);
    EXPECT_EQ(squeezed.copy(60 - 13, 0, 13, 30), empty.copy(60 - 13, 0, 13, 30));
}

TEST(TextButton, AFlashShowsItsMarkForItsTimeOnlyFromTheFirstClick)
{
    FakeMainQueue queue;
    TextButton::Look look = TextButton::pill();
    look.flashSymbol = QStringLiteral("checkmark");
    look.flashTitle = QStringLiteral("Đã chép");
    TextButton button("Sao chép", "doc.on.doc", look);
    button.flashOnClick(queue, 1000);
    button.resize(button.sizeHint());
    const QImage resting = rendered(button);
    EXPECT_FALSE(button.flashing());

    button.click();
    EXPECT_TRUE(button.flashing());
    EXPECT_EQ(button.shownSymbol(), "checkmark");
    EXPECT_EQ(button.shownTitle(), "Đã chép");
    EXPECT_NE(rendered(button), resting);
    // The size follows what is shown, so the new words are never cut.
    const qreal flashTitle = QFontMetricsF(look.font).horizontalAdvance("Đã chép");
    EXPECT_EQ(button.sizeHint().width(), int(std::ceil(flashTitle + 2 * 9 + look.symbolWidth + 4)));

    queue.advance(600);
    button.click(); // does not extend the first mark
    queue.advance(399);
    EXPECT_TRUE(button.flashing());
    queue.advance(1);
    EXPECT_FALSE(button.flashing());
    EXPECT_EQ(button.shownSymbol(), "doc.on.doc");
    EXPECT_EQ(button.shownTitle(), "Sao chép");
    button.resize(button.sizeHint());
    EXPECT_EQ(rendered(button), resting);
}

TEST(TextButton, TrailingTextAndMarkWidenTheButton)
{
    TextButton::Look look;
    look.font = Theme::font(12.5, QFont::DemiBold);
    look.trailingFont = Theme::font(11, QFont::Normal, true);
    look.mark = TextButton::Mark::dot;
    look.markSize = 8;
    look.spacing = 8;
    look.padX = 14;
    look.height = 32;
    TextButton button("Bắt đầu ghi", look);
    const qreal title = QFontMetricsF(look.font).horizontalAdvance("Bắt đầu ghi");
    EXPECT_EQ(button.sizeHint(), QSize(int(std::ceil(title + 8 + 8 + 28)), 32));
    button.setTrailingText("Ctrl+M");
    const qreal trailing = QFontMetricsF(look.trailingFont).horizontalAdvance("Ctrl+M");
    EXPECT_EQ(button.sizeHint().width(), int(std::ceil(title + 8 + 8 + 28 + 8 + trailing)));
}

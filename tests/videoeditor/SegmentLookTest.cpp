#include "videoeditor/SegmentLook.h"

#include "support/SessionRegion.h"
#include "ui/Symbols.h"
#include "video/Segment.h"

#include <QSet>
#include <gtest/gtest.h>

TEST(SegmentLook, EveryKindHasItsOwnColourAndADrawableSymbol)
{
    QSet<QRgb> colours;
    for (SegmentKind kind : kAllSegmentKinds) {
        colours.insert(SegmentLook::kindColor(kind).rgb());
        EXPECT_TRUE(Symbols::glyph(SegmentLook::kindSymbol(kind))) << rawValue(kind).toStdString();
    }
    EXPECT_EQ(colours.size(), int(kAllSegmentKinds.size()));
}

TEST(SegmentLabel, ShowsTheKindsOwnValue)
{
    const test::NumberForms numbers;
    const auto labelOf = [](SegmentKind kind, auto&& setUp) {
        Segment s = Segment::make(kind, 0, 1);
        setUp(s);
        return s.label().toStdString();
    };
    EXPECT_EQ(labelOf(SegmentKind::zoom, [](Segment& s) { s.scale = 1.8; }), "1.8×");
    EXPECT_EQ(labelOf(SegmentKind::zoom, [](Segment& s) { s.scale = 2.0; }), "2.0×");
    EXPECT_EQ(labelOf(SegmentKind::speed, [](Segment& s) { s.rate = 2; }), "2×");
    EXPECT_EQ(labelOf(SegmentKind::speed, [](Segment& s) { s.rate = 0.5; }), "0.5×");
    EXPECT_EQ(labelOf(SegmentKind::cut, [](Segment&) {}), "Cut");
    EXPECT_EQ(labelOf(SegmentKind::blur, [](Segment& s) { s.blurStyle = 0; }), "Pixelate");
    EXPECT_EQ(labelOf(SegmentKind::blur, [](Segment& s) { s.blurStyle = 1; }), "Blur");
    EXPECT_EQ(labelOf(SegmentKind::blur, [](Segment& s) { s.blurStyle = 2; }), "Black box");
    // A style from a newer file falls back to the last one this program knows.
    EXPECT_EQ(labelOf(SegmentKind::blur, [](Segment& s) { s.blurStyle = 7; }), "Black box");
    EXPECT_EQ(
        labelOf(SegmentKind::title, [](Segment& s) { s.text = "Xin chào <b>"; }), "Xin chào <b>");
}

#include "support/SessionRegion.h"
#include "video/ClickEvent.h"
#include "video/ExportChoices.h"
#include "video/Segment.h"
#include "video/SegmentKind.h"
#include "video/TimeTexts.h"
#include "video/VideoEdit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

TEST(EditModel, RawTextsRoundTripAndAreCaseSensitive)
{
    for (SegmentKind kind : kAllSegmentKinds)
        EXPECT_EQ(segmentKindFromRaw(rawValue(kind)), kind);
    for (ExportFormat f : kAllExportFormats)
        EXPECT_EQ(exportFormatFromRaw(rawValue(f)), f);
    for (ExportSize s : kAllExportSizes)
        EXPECT_EQ(exportSizeFromRaw(rawValue(s)), s);
    for (ExportQuality q : kAllExportQualities)
        EXPECT_EQ(exportQualityFromRaw(rawValue(q)), q);
    EXPECT_EQ(rawValue(ExportSize::p1080), "p1080");
    EXPECT_EQ(rawValue(SegmentKind::title), "title");
    EXPECT_FALSE(segmentKindFromRaw("Zoom"));
    EXPECT_FALSE(segmentKindFromRaw(""));
    EXPECT_FALSE(exportFormatFromRaw("MP4"));
    EXPECT_FALSE(exportSizeFromRaw("1080"));
    EXPECT_FALSE(exportQualityFromRaw("smaller"));
}

TEST(EditModel, ClickEventJsonIsStrict)
{
    const ClickEvent click{1.25, 0.5, 0.75};
    const QByteArray text = QJsonDocument(click.toJson()).toJson(QJsonDocument::Compact);
    EXPECT_EQ(ClickEvent::fromJson(QJsonDocument::fromJson(text).object()), click);
    EXPECT_EQ(click.toJson().keys(), (QStringList{"t", "x", "y"}));

    for (const char* bad : {R"({"t":1,"x":0.5})", R"({"t":"1","x":0.5,"y":0.5})",
             R"({"t":1,"x":null,"y":0.5})", R"({"t":1,"x":true,"y":0.5})", R"([1,0.5,0.5])"}) {
        const QJsonDocument doc = QJsonDocument::fromJson(bad);
        const QJsonValue value = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
        EXPECT_FALSE(ClickEvent::fromJson(value)) << bad;
    }
}

TEST(EditModel, SegmentEqualityIsExactOnEveryField)
{
    const Segment a = Segment::make(SegmentKind::blur, 1, 2);
    Segment b = a;
    EXPECT_EQ(a, b);
    // Qt's own comparison would call these equal.
    b.rect.setX(a.rect.x() + 1e-13);
    EXPECT_FALSE(a == b);
    b = a;
    b.center.setY(a.center.y() + 1e-13);
    EXPECT_FALSE(a == b);
    b = a;
    b.titleStyle = 1;
    EXPECT_FALSE(a == b);
    EXPECT_FALSE(a == Segment::make(SegmentKind::blur, 1, 2)); // a fresh id
}

TEST(EditModel, CompositorIsNeededForPictureEditsOnly)
{
    VideoEdit edit;
    edit.segments
        = {Segment::make(SegmentKind::cut, 0, 1), Segment::make(SegmentKind::speed, 2, 3)};
    EXPECT_FALSE(edit.needsCompositor());
    for (SegmentKind kind : {SegmentKind::zoom, SegmentKind::blur, SegmentKind::title}) {
        VideoEdit with = edit;
        with.segments.push_back(Segment::make(kind, 4, 5));
        EXPECT_TRUE(with.needsCompositor()) << rawValue(kind).toStdString();
    }
    VideoEdit backdrop;
    backdrop.backdrop.enabled = true;
    EXPECT_TRUE(backdrop.needsCompositor());
}

TEST(EditModel, TimeAndRateTexts)
{
    const test::NumberForms numbers;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct {
        double value;
        const char* tenths;
        const char* whole;
    } const times[] = {{75.34, "1:15.3", "1:15"}, {-3, "0:00.0", "0:00"}, {59.96, "1:00.0", "1:00"},
        {59.5, "0:59.5", "1:00"}, {0.05, "0:00.1", "0:00"}, {3600, "60:00.0", "60:00"},
        {nan, "0:00.0", "0:00"}, {inf, "0:00.0", "0:00"}};
    for (const auto& t : times) {
        EXPECT_EQ(formatTimeTenths(t.value), t.tenths) << t.value;
        EXPECT_EQ(formatTime(t.value), t.whole) << t.value;
    }
    EXPECT_EQ(formatRate(2.0), u"2×");
    EXPECT_EQ(formatRate(3), u"3×");
    EXPECT_EQ(formatRate(1.5), u"1.5×");
    EXPECT_EQ(formatRate(0.25), u"0.25×");
    // Written as the interface language writes its decimals, as its captions do.
    EXPECT_EQ(formatRate(0.25, QLocale(QLocale::German)), u"0,25×");
    EXPECT_EQ(formatRate(1.5, QLocale(QLocale::Russian)), u"1,5×");
    EXPECT_EQ(formatRate(0.75, QLocale(QLocale::Japanese)), u"0.75×");
    EXPECT_EQ(formatRate(1.0 / 3), u"0.333333×");

    // Every number of the editor's panel takes the same decimal mark as its speeds.
    struct Case {
        QLocale locale;
        const char* time;
        const char* scale;
        const char* seconds;
    };
    const Case cases[] = {
        {QLocale(QLocale::German), "0:08,5", "2,0×", "2,4s"},
        {QLocale(QLocale::French), "1:15,3", "1,5×", "0,5s"},
        {QLocale(QLocale::Vietnamese), "0:08,5", "2,0×", "2,4s"},
        {QLocale(QLocale::Polish), "0:08,5", "2,0×", "2,4s"},
        {QLocale(QLocale::English), "0:08.5", "2.0×", "2.4s"},
        {QLocale(QLocale::Japanese), "0:08.5", "2.0×", "2.4s"},
    };
    for (const Case& c : cases) {
        const bool french = c.locale.language() == QLocale::French;
        EXPECT_EQ(formatTimeTenths(french ? 75.3 : 8.5, c.locale), QString::fromUtf8(c.time))
            << c.locale.name().toStdString();
        EXPECT_EQ(formatScale(french ? 1.5 : 2.0, c.locale), QString::fromUtf8(c.scale))
            << c.locale.name().toStdString();
        EXPECT_EQ(formatSeconds(french ? 0.5 : 2.4, c.locale), QString::fromUtf8(c.seconds))
            << c.locale.name().toStdString();
    }
}

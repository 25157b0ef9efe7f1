// The numbers and choices the inspector pages derive from the document.
#include "videoeditor/sidepanel/PanelValues.h"

#include "support/SessionRegion.h"
#include "videoeditor/sidepanel/AudioPage.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

TEST(PanelValues, TruncatedTextsKeepWholeValuesWhole)
{
    const test::NumberForms numbers;
    struct Row {
        double value;
        const char* text;
    };
    // 0.29 × 100 is 28.999… in binary; it still reads 29%.
    for (const Row& row : {Row{0.555, "55%"}, Row{0.8, "80%"}, Row{0.29, "29%"}, Row{0.07, "7%"},
             Row{0.2, "20%"}, Row{0.655, "65%"}, Row{2.0, "200%"}, Row{0.0, "0%"}})
        EXPECT_EQ(PanelValues::percent(row.value), row.text) << row.value;
    EXPECT_EQ(PanelValues::truncatedTimes(0.08, 1000), 80);
    EXPECT_EQ(PanelValues::truncatedTimes(0.025, 1000), 25);
    EXPECT_EQ(PanelValues::truncatedTimes(0.0, 1000), 0);
    EXPECT_EQ(PanelValues::seconds(0), "0.0s");
    EXPECT_EQ(PanelValues::seconds(1.5), "1.5s");
    EXPECT_EQ(PanelValues::zoom(1.8), QStringLiteral("1.8×"));
}

TEST(PanelValues, ZoomPresetRoundsToTheNearestHalf)
{
    for (auto [scale, preset] : {std::pair{2.25, 2.5}, {1.75, 2.0}, {1.7, 1.5}, {3.3, 3.5},
             {2.0, 2.0}, {1.2, 1.0}, {4.0, 4.0}})
        EXPECT_DOUBLE_EQ(PanelValues::zoomPresetFor(scale), preset) << scale;
}

TEST(PanelValues, LengthsAndPreviewStart)
{
    Segment s = Segment::make(SegmentKind::speed, 2, 6);
    s.rate = 0.25;
    EXPECT_DOUBLE_EQ(PanelValues::lengthAfter(s, 1), 16);
    s = Segment::make(SegmentKind::speed, 1, 7);
    s.rate = 2;
    EXPECT_DOUBLE_EQ(PanelValues::lengthAfter(s, 1.5), 2);

    // Just before the segment, but never before the trim start.
    s = Segment::make(SegmentKind::zoom, 5, 7);
    EXPECT_DOUBLE_EQ(PanelValues::previewStart(s, 0), 4.4);
    s = Segment::make(SegmentKind::zoom, 2.3, 4);
    EXPECT_DOUBLE_EQ(PanelValues::previewStart(s, 2), 2);
}

TEST(PanelValues, ResolutionIsShownOnceKnown)
{
    EXPECT_FALSE(PanelValues::resolution(QSize(0, 0)));
    EXPECT_FALSE(PanelValues::resolution(QSize()));
    EXPECT_EQ(PanelValues::resolution(QSize(1920, 1080)), QStringLiteral("1920×1080"));
}

TEST(PanelValues, FirstAudioFileGoesByTheNameAlone)
{
    const auto file = [](const char* path) { return QUrl::fromLocalFile(path); };
    struct Row {
        QList<QUrl> urls;
        std::optional<QString> taken;
    };
    const Row rows[] = {
        {{file("/m/notes.txt"), file("/m/song.mp3")}, "/m/song.mp3"},
        {{file("/m/a.m4a"), file("/m/b.wav")}, "/m/a.m4a"},
        {{file("/m/b.wav")}, "/m/b.wav"},
        {{file("/m/Track.OGG")}, "/m/Track.OGG"},
        {{file("/m/take.aiff"), file("/m/take.aif")}, "/m/take.aiff"},
        {{file("/m/picture.png")}, std::nullopt},
        {{file("/m/clip.mp4")}, std::nullopt},
        {{file("/m/no-extension"), file("/m/data.xyzq")}, std::nullopt},
        // Only files on this machine: a web address is not downloaded.
        {{QUrl("https://example.com/song.mp3")}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(PanelValues::firstAudioFile(row.urls), row.taken)
            << (row.urls.isEmpty() ? QString() : row.urls.front().toString()).toStdString();
}

TEST(PanelValues, TheChooserOffersWhatADropTakes)
{
    const QStringList patterns = PanelValues::audioFilePatterns();
    for (const char* pattern : {"*.mp3", "*.m4a", "*.wav", "*.aiff", "*.aif", "*.flac"})
        EXPECT_TRUE(patterns.contains(QLatin1String(pattern))) << pattern;
    for (const QString& pattern : patterns) {
        if (!QRegularExpression(QStringLiteral("^\\*\\.\\w+$")).match(pattern).hasMatch())
            continue;
        const QString name = QString(pattern).replace(u'*', QStringLiteral("x"));
        EXPECT_TRUE(PanelValues::firstAudioFile({QUrl::fromLocalFile("/m/" + name)}))
            << pattern.toStdString();
    }
    EXPECT_FALSE(patterns.contains(QLatin1String("*.mp4")));
}

TEST(MiniWaveBars, EmptyPeaksDrawOneLineAndOnePeakFillsEveryBar)
{
    const std::vector<QRectF> line = MiniWave::bars({}, 100, 20);
    ASSERT_EQ(line.size(), 1u);
    EXPECT_EQ(line.front(), QRectF(0, 9.5, 100, 1));

    const std::vector<QRectF> bars = MiniWave::bars({0.5f}, 10, 20);
    ASSERT_EQ(bars.size(), 4u); // x = 0, 3, 6, 9
    for (const QRectF& bar : bars)
        EXPECT_EQ(bar.height(), 10);
    EXPECT_EQ(bars.back(), QRectF(9, 5, 2, 10));

    // Quiet peaks still show a sliver; each bar takes the peak under its place.
    const std::vector<QRectF> mixed = MiniWave::bars({0.0f, 1.0f}, 6, 20);
    ASSERT_EQ(mixed.size(), 2u);
    EXPECT_EQ(mixed[0].height(), 1.5);
    EXPECT_EQ(mixed[1].height(), 20);
    EXPECT_TRUE(MiniWave::bars({1.0f}, 0, 20).empty());
}

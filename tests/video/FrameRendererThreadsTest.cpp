#include "video/FrameRenderer.h"

#include <QPainter>
#include <gtest/gtest.h>
#include <thread>

namespace
{

QImage picture()
{
    QImage image(640, 360, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QLinearGradient ramp(0, 0, 640, 360);
    ramp.setColorAt(0, Qt::darkCyan);
    ramp.setColorAt(1, Qt::yellow);
    painter.fillRect(image.rect(), ramp);
    for (int i = 0; i < 40; ++i)
        painter.fillRect(i * 16, (i * 37) % 360, 12, 30, QColor::fromHsv(i * 9, 200, 220));
    return image;
}

// Every effect at once, with times where zooms ease, titles fade and areas come and go.
VideoEdit busyEdit(int preset)
{
    const auto make = [](SegmentKind kind, double start, double end) {
        Segment s;
        s.kind = kind;
        s.start = start;
        s.end = end;
        return s;
    };
    Segment zoom = make(SegmentKind::zoom, 0.2, 3.2);
    zoom.center = {0.7, 0.3};
    Segment cells = make(SegmentKind::blur, 0.5, 3.5);
    cells.rect = {0.1, 0.1, 0.4, 0.3};
    Segment soft = make(SegmentKind::blur, 1, 2.5);
    soft.rect = {0.3, 0.2, 0.4, 0.5};
    soft.blurStyle = 1;
    Segment low = make(SegmentKind::title, 0, 4);
    low.text = QStringLiteral("Bản ghi màn hình");
    Segment high = make(SegmentKind::title, 1, 3);
    high.text = QStringLiteral("Bước 2");
    high.titlePos = 0;
    high.titleStyle = 3;
    VideoEdit edit{{zoom, cells, soft, low, high}, {}, false};
    edit.backdrop.enabled = true;
    edit.backdrop.preset = preset;
    return edit;
}

} // namespace

TEST(FrameRendererThreadsTest, FourThreadsDrawWhatOneThreadDraws)
{
    const QImage frame = picture();
    std::vector<double> times;
    for (int i = 0; i <= 40; ++i)
        times.push_back(i * 0.1);

    for (int preset : {1, 8}) {
        const VideoEdit edit = busyEdit(preset);
        FrameRenderer alone;
        std::vector<QImage> expected;
        for (double t : times)
            expected.push_back(alone.render(frame, edit, t));

        // One renderer shared by all four, its caches empty at first so that the threads
        // also race to fill them.
        FrameRenderer shared;
        std::vector<QImage> got(times.size());
        std::vector<std::thread> threads;
        for (size_t k = 0; k < 4; ++k)
            threads.emplace_back([&, k] {
                for (int round = 0; round < 2; ++round)
                    for (size_t i = k; i < times.size(); i += 4)
                        got[i] = shared.render(frame, edit, times[i]);
            });
        for (std::thread& thread : threads)
            thread.join();
        for (size_t i = 0; i < times.size(); ++i)
            ASSERT_EQ(got[i], expected[i]) << "preset " << preset << " at " << times[i];
        EXPECT_NE(expected[10], expected[40]);
    }
}

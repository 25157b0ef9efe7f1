#include "meeting/ui/LiveWaveform.h"

#include "meeting/recorder/MeetingClock.h"
#include "meeting/recorder/MeetingRecorder.h"
#include "ui/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr double kBarWidth = 2;
constexpr double kCornerRadius = 1;
constexpr double kLineGap = 1;
constexpr double kLineHeight = 0.5;
constexpr double kGain = 1.15;
constexpr double kMinBar = 1;
constexpr double kFadeFrom = 0.18;
constexpr double kFadeRange = 0.82;
} // namespace

LiveWaveform::Frame LiveWaveform::render(double now, QSizeF size, const QList<Channel>& channels)
{
    const double width = size.width();
    const double mid = size.height() / 2;
    const int slotCount = std::max(1, int(width / kPitch));
    Frame frame;
    frame.centreLine = QRectF(0, mid - kLineHeight / 2, width, kLineHeight);
    const double start = now - kSpan;

    for (MeetingChannel which : {MeetingChannel::me, MeetingChannel::them}) {
        const auto channel = std::find_if(channels.cbegin(), channels.cend(),
            [which](const Channel& c) { return c.channel == which; });
        if (channel == channels.cend())
            continue;
        const QColor color = speakerColors()[which == MeetingChannel::me ? 0 : 1];
        std::vector<float> buckets(size_t(slotCount), 0.f);
        if (!channel->muted) {
            for (const LevelEntry& sample : channel->levels) {
                const double position = (sample.time - start) / kSpan * slotCount;
                // Truncated toward zero: a sample a hair older than the window lands in
                // slot 0 like the one exactly at its edge; one at `now` is slot n, dropped.
                if (!(position > -1 && position < slotCount))
                    continue;
                const int slot = int(position);
                buckets[size_t(slot)] = std::max(buckets[size_t(slot)], sample.level);
            }
        }
        for (int j = 0; j < slotCount; ++j) {
            const double v = buckets[size_t(j)];
            const double h = std::max(kMinBar, v * v * (mid - 2) * kGain);
            const double y = which == MeetingChannel::me ? mid - h - kLineGap : mid + kLineGap;
            QColor shade = color;
            shade.setAlphaF(float(kFadeFrom + kFadeRange * j / slotCount));
            frame.bars.append({QRectF(j * kPitch, y, kBarWidth, h), shade});
        }
    }
    return frame;
}

LiveWaveform::LiveWaveform(MeetingRecorder& recorder, int height, QWidget* parent)
    : QWidget(parent)
    , recorder_(recorder)
    , height_(height)
{
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    frames_.setInterval(frameInterval(width()));
    connect(&frames_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    connect(&recorder_, &MeetingRecorder::phaseChanged, this, &LiveWaveform::followPhase);
    // Outside a recording the picture changes only with what the recorder publishes.
    connect(&recorder_, &MeetingRecorder::mutedChanged, this, qOverload<>(&QWidget::update));
}

int LiveWaveform::frameInterval(double width)
{
    const int slotCount = std::max(1, int(width / kPitch));
    return std::max(kFrameMs, int(kSpan * 1000 / slotCount));
}

void LiveWaveform::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    frames_.setInterval(frameInterval(width()));
}

void LiveWaveform::followPhase()
{
    const bool run = isVisible() && recorder_.phase() == MeetingRecorder::Phase::recording;
    if (run && !frames_.isActive())
        frames_.start();
    else if (!run)
        frames_.stop();
    update();
}

void LiveWaveform::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    followPhase();
}

void LiveWaveform::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    followPhase();
}

void LiveWaveform::paintEvent(QPaintEvent*)
{
    QList<Channel> channels;
    for (MeetingChannel which : {MeetingChannel::me, MeetingChannel::them}) {
        if (!recorder_.activeChannels().contains(which))
            continue;
        channels.append({which, recorder_.muted().value(which, false),
            recorder_.recentLevels(which, kLogWindow)});
    }
    const Frame frame = render(recorder_.clock().elapsed(), QSizeF(size()), channels);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(frame.centreLine, Theme::white(0.08));
    for (const Bar& bar : frame.bars) {
        QPainterPath path;
        path.addRoundedRect(bar.rect, kCornerRadius, kCornerRadius);
        painter.fillPath(path, bar.color);
    }
}

#pragma once

#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstring>
#include <limits>

// What the default output plays, recorded from its monitor as 48 kHz mono float while the
// event loop runs, with the time each sample was played on the recording's own clock.
class SinkRecording
{
public:
    static constexpr int kRate = 48000;

    SinkRecording()
    {
        clock_.start();
        const QStringList raw = {"--raw", "--format=float32le", "--channels=1",
            QStringLiteral("--rate=%1").arg(kRate), "--latency-msec=20"};
        QProcess pactl;
        pactl.start(QStringLiteral("pactl"), {"get-default-sink"});
        pactl.waitForFinished(10000);
        const QString sink = QString::fromUtf8(pactl.readAllStandardOutput()).trimmed();
        // Recorded at a short latency: that keeps the output rendering in small blocks. Left
        // to itself an idle null output renders two seconds at a time, so a stream that
        // starts on it waits up to that long, and its monitor delivers in bursts that
        // cannot be lined up with the clock.
        recorder_.start(QStringLiteral("parec"), raw + QStringList{"-d", sink + ".monitor"});
        QObject::connect(&recorder_, &QProcess::readyReadStandardOutput, [this] {
            data_ += recorder_.readAllStandardOutput();
            // A block reaches us some time after its last sample was played, never before:
            // the block that came soonest tells the recording's start best.
            const double start
                = double(clock_.nsecsElapsed()) / 1e6 - double(frames()) * 1000 / kRate;
            startMs_ = std::min(startMs_, start);
        });
    }
    ~SinkRecording()
    {
        recorder_.kill();
        recorder_.waitForFinished();
    }
    // Waits until the monitor delivers steadily, past the output's change of block size.
    bool waitFlowing()
    {
        recorder_.waitForStarted();
        return waitUntil([this] { return frames() >= kRate / 2; }, 10000);
    }
    qint64 frames() const { return data_.size() / qint64(sizeof(float)); }
    float at(qint64 i) const
    {
        float v = 0;
        std::memcpy(&v, data_.constData() + i * qint64(sizeof(float)), sizeof v);
        return v;
    }
    // When sample `i` was played, in milliseconds of clock().
    double timeOf(qint64 i) const { return startMs_ + double(i) * 1000 / kRate; }
    const QElapsedTimer& clock() const { return clock_; }

private:
    QElapsedTimer clock_;
    QProcess recorder_;
    QByteArray data_;
    double startMs_ = std::numeric_limits<double>::max();
};

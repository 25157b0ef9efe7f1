#include "meeting/ui/PlaybackOutput.h"

#include "media/TimelineMix.h"
#include "media/TimelineMixDevice.h"

#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>

AudioSinkOutput::AudioSinkOutput() = default;

AudioSinkOutput::~AudioSinkOutput()
{
    stop();
}

bool AudioSinkOutput::start(QIODevice* source)
{
    stop();
    QAudioFormat format;
    format.setSampleRate(TimelineMix::kRate);
    format.setChannelCount(TimelineMixDevice::kChannels);
    format.setSampleFormat(QAudioFormat::Float);
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull() || !device.isFormatSupported(format)) {
        qInfo("Velmoratix meeting playback: no audio output for 48 kHz float stereo");
        return false;
    }
    sink_ = std::make_unique<QAudioSink>(device, format);
    // A quarter of a second: a seek starts a new output, so it is still heard at once, and
    // the output survives the gaps in which a busy machine leaves us no processor time
    // (each one would otherwise delay all the sound after it).
    sink_->setBufferSize(
        TimelineMix::kRate / 4 * TimelineMixDevice::kChannels * int(sizeof(float)));
    sink_->start(source);
    if (sink_->error() != QAudio::NoError) {
        sink_.reset();
        return false;
    }
    return true;
}

void AudioSinkOutput::stop()
{
    if (sink_) {
        sink_->stop();
        sink_.reset();
    }
}

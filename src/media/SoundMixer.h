#pragma once

#include <QIODevice>
#include <memory>
#include <mutex>
#include <vector>

class SoundTrackFeed;

// The one stream the audio output plays: every active track, each at its own volume,
// added together as interleaved stereo float. A track that is behind contributes silence
// rather than holding the others up.
class SoundMixer : public QIODevice
{
    Q_OBJECT

public:
    static constexpr int kChannels = 2;

    explicit SoundMixer(QObject* parent = nullptr);

    void add(std::shared_ptr<SoundTrackFeed> track);
    void remove(const SoundTrackFeed* track);
    bool anyActive() const;

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    mutable std::mutex lock_;
    std::vector<std::shared_ptr<SoundTrackFeed>> tracks_;
    std::vector<float> scratch_;
};

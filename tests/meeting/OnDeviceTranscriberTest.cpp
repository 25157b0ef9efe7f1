#include "meeting/recorder/OnDeviceTranscriber.h"

#include "core/TextLookup.h"
#include "meeting/recorder/MeetingAudioFormat.h"
#include "platform/SpeechDecoder.h"

#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace
{
// What the scripted decoder saw and what it answers; shared with the test because the
// transcriber owns and later destroys the decoder itself.
struct Script {
    std::mutex lock;
    std::vector<int64_t> utteranceSamples; // samples processed by each utterance
    std::vector<std::thread::id> threads;
    QList<DecodedWord> words{{"hello", 0.1, 0.4}, {"world", 0.5, 0.9}};
    int failProcessCall = -1; // the process() call (counted from 0) that fails
    int processCalls = 0;
    std::shared_future<void> gate; // when valid, process() waits for it
};

class ScriptedDecoder : public SpeechDecoder
{
public:
    explicit ScriptedDecoder(std::shared_ptr<Script> s)
        : s_(std::move(s))
    {
    }
    bool startUtterance() override
    {
        std::lock_guard lock(s_->lock);
        s_->utteranceSamples.push_back(0);
        return true;
    }
    bool process(const int16_t*, size_t count) override
    {
        if (s_->gate.valid())
            s_->gate.wait();
        std::lock_guard lock(s_->lock);
        s_->threads.push_back(std::this_thread::get_id());
        if (s_->processCalls++ == s_->failProcessCall)
            return false;
        s_->utteranceSamples.back() += int64_t(count);
        return true;
    }
    bool endUtterance() override { return true; }
    QString hypothesis() override
    {
        std::lock_guard lock(s_->lock);
        QStringList text;
        for (const auto& w : s_->words)
            text << w.word;
        return text.join(u' ');
    }
    QList<DecodedWord> words() override
    {
        std::lock_guard lock(s_->lock);
        return s_->words;
    }
    QString lastError() const override { return QStringLiteral("decoder broke"); }
    QStringList rejectedWords() const override { return {}; }

private:
    std::shared_ptr<Script> s_;
};

struct Received {
    std::mutex lock;
    std::vector<LivePiece> pieces;
    std::vector<QString> errors;
    std::vector<std::thread::id> threads;

    std::vector<LivePiece> finals()
    {
        std::lock_guard l(lock);
        std::vector<LivePiece> out;
        for (const auto& p : pieces)
            if (p.isFinal)
                out.push_back(p);
        return out;
    }
};

struct Rig {
    std::shared_ptr<Script> script = std::make_shared<Script>();
    Received got;
    std::unique_ptr<OnDeviceTranscriber> transcriber;

    explicit Rig(size_t queueLimit = OnDeviceTranscriber::defaultQueueLimit)
    {
        auto s = script;
        transcriber = std::make_unique<OnDeviceTranscriber>(
            QStringLiteral("en-US"), [s](QString*) { return std::make_unique<ScriptedDecoder>(s); },
            queueLimit);
    }
    std::optional<QString> start()
    {
        return transcriber->start(
            [this](const LivePiece& p) {
                std::lock_guard l(got.lock);
                got.pieces.push_back(p);
                got.threads.push_back(std::this_thread::get_id());
            },
            [this](const QString& e) {
                std::lock_guard l(got.lock);
                got.errors.push_back(e);
            },
            {});
    }
};

// 0.125 s is exact in binary, so the thresholds are met where the arithmetic says.
constexpr int64_t bufferFrames = MeetingAudio::sampleRate / 8;

AudioBuffer tone(float level)
{
    // A square wave of the given amplitude has that root mean square level.
    std::vector<float> samples(bufferFrames);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = (i / 48) % 2 ? level : -level;
    return AudioBuffer::monoFloat(MeetingAudio::sampleRate, samples);
}

void feedSeconds(OnDeviceTranscriber& t, double seconds, float level)
{
    const AudioBuffer buffer = tone(level);
    for (int i = 0; i < int(seconds * 8); ++i)
        t.feed(buffer);
}
} // namespace

// Where the audio is cut into utterances: each case feeds runs of (seconds, level) and
// expects the start of every segment after the first, and which segments hold speech.
// Segments without speech are never given to the decoder and end empty where they began.
struct RotationCase {
    const char* name;
    std::vector<std::pair<double, float>> runs;
    std::vector<double> segmentStarts;
    std::vector<bool> speech; // of every segment, the first included
};

class Rotation : public testing::TestWithParam<RotationCase>
{
};

TEST_P(Rotation, cutsWhereTheRulesSay)
{
    Rig rig;
    ASSERT_FALSE(rig.start());
    for (const auto& [seconds, level] : GetParam().runs)
        feedSeconds(*rig.transcriber, seconds, level);
    rig.transcriber->finish();

    std::vector<double> starts = GetParam().segmentStarts;
    starts.insert(starts.begin(), 0);
    const std::vector<bool>& speech = GetParam().speech;
    ASSERT_EQ(speech.size(), starts.size());
    const auto finals = rig.got.finals();
    ASSERT_EQ(finals.size(), starts.size());
    for (size_t i = 0; i < starts.size(); ++i) {
        const LivePiece& p = finals[i];
        EXPECT_EQ(p.segment, int(i) + 1);
        // The scripted words lie at 0.1 to 0.9 s of their utterance.
        EXPECT_DOUBLE_EQ(p.start, starts[i] + (speech[i] ? 0.1 : 0)) << i;
        EXPECT_DOUBLE_EQ(p.end, starts[i] + (speech[i] ? 0.9 : 0)) << i;
        EXPECT_EQ(p.text.isEmpty(), !speech[i]) << i;
    }
    // The buffer that ends an utterance still belongs to it: 16 kHz samples of each
    // utterance with speech, give or take what the resampler holds back.
    std::lock_guard l(rig.script->lock);
    size_t decoded = 0;
    for (size_t i = 0; i + 1 < starts.size(); ++i) {
        if (!speech[i])
            continue;
        ASSERT_LT(decoded, rig.script->utteranceSamples.size());
        const double length = starts[i + 1] - starts[i];
        EXPECT_NEAR(double(rig.script->utteranceSamples[decoded++]), length * 16000, 64) << i;
    }
    EXPECT_EQ(rig.script->utteranceSamples.size(),
        size_t(std::count(speech.begin(), speech.end(), true)));
}

INSTANTIATE_TEST_SUITE_P(OnDeviceTranscriber, Rotation,
    testing::Values(
        // 0.5 s of speech, then quiet: cut once more than 0.9 s passed since the voice.
        RotationCase{"pause", {{0.5, 0.1f}, {2.0, 0.0f}}, {1.5}, {true, false}},
        // A level just under the voice threshold counts as quiet.
        RotationCase{"belowThreshold", {{0.5, 0.1f}, {2.0, 0.011f}}, {1.5}, {true, false}},
        // Just above it keeps the utterance open.
        RotationCase{"aboveThreshold", {{0.5, 0.1f}, {2.0, 0.013f}}, {}, {true}},
        // Speech without a pause is cut after more than 50 s.
        RotationCase{"longSpeech", {{60.0, 0.1f}}, {50.125}, {true, true}},
        // Silence alone is cut after more than 20 s; then again 20.125 s later.
        RotationCase{"silence", {{45.0, 0.0f}}, {20.125, 40.25}, {false, false, false}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OnDeviceTranscriber, deliversOnItsOwnThreadAndFinishDrainsTheQueue)
{
    Rig rig;
    std::promise<void> open;
    rig.script->gate = open.get_future().share();
    ASSERT_FALSE(rig.start());
    // Recognition is held back, so everything fed waits in the queue.
    feedSeconds(*rig.transcriber, 3.0, 0.1f);
    open.set_value();
    rig.transcriber->finish();

    // After finish() every buffer was decoded and the last utterance closed.
    const auto finals = rig.got.finals();
    ASSERT_EQ(finals.size(), 1u);
    EXPECT_EQ(finals[0].text, "hello world");
    {
        std::lock_guard l(rig.script->lock);
        EXPECT_NEAR(double(rig.script->utteranceSamples.at(0)), 3.0 * 16000, 64);
        EXPECT_NE(rig.script->threads.at(0), std::this_thread::get_id());
    }
    {
        std::lock_guard l(rig.got.lock);
        for (const auto& id : rig.got.threads)
            EXPECT_NE(id, std::this_thread::get_id());
        // Volatile pieces came before the final one, all of segment 1.
        EXPECT_GT(rig.got.pieces.size(), 1u);
        EXPECT_FALSE(rig.got.pieces.front().isFinal);
    }

    // Fed after finish: nothing reaches the decoder or the callbacks.
    const size_t before = rig.got.pieces.size();
    feedSeconds(*rig.transcriber, 1.0, 0.1f);
    rig.transcriber->finish();
    EXPECT_EQ(rig.got.pieces.size(), before);
    std::lock_guard l(rig.script->lock);
    EXPECT_EQ(rig.script->utteranceSamples.size(), 1u);
}

// Sound fed while the model loads waits, and is recognised in place once it is ready.
TEST(OnDeviceTranscriber, soundFedBeforeTheModelIsReadyIsTranscribed)
{
    Rig rig;
    feedSeconds(*rig.transcriber, 1.0, 0.1f);
    ASSERT_FALSE(rig.start());
    feedSeconds(*rig.transcriber, 0.5, 0.1f);
    rig.transcriber->finish();
    const auto finals = rig.got.finals();
    ASSERT_EQ(finals.size(), 1u);
    EXPECT_EQ(finals[0].text, "hello world");
    EXPECT_DOUBLE_EQ(finals[0].start, 0.1);
    std::lock_guard l(rig.script->lock);
    EXPECT_NEAR(double(rig.script->utteranceSamples.at(0)), 1.5 * 16000, 64);
}

// Quiet before speech is not decoded, all but its last moments; the words keep their
// times on the channel's clock.
TEST(OnDeviceTranscriber, quietBeforeSpeechIsSkippedAndTimesStay)
{
    Rig rig;
    ASSERT_FALSE(rig.start());
    feedSeconds(*rig.transcriber, 5.0, 0.0f);
    feedSeconds(*rig.transcriber, 0.5, 0.1f);
    rig.transcriber->finish();
    const auto finals = rig.got.finals();
    ASSERT_EQ(finals.size(), 1u);
    // Three buffers of quiet (0.375 s, at least the 0.3 s kept) go in before the speech.
    EXPECT_DOUBLE_EQ(finals[0].start, 5.0 - 0.375 + 0.1);
    EXPECT_DOUBLE_EQ(finals[0].end, 5.0 - 0.375 + 0.9);
    std::lock_guard l(rig.script->lock);
    ASSERT_EQ(rig.script->utteranceSamples.size(), 1u);
    EXPECT_NEAR(double(rig.script->utteranceSamples[0]), (0.375 + 0.5) * 16000, 64);
}

TEST(OnDeviceTranscriber, unstartedFinishesAtOnceWithoutDecoding)
{
    Rig rig;
    feedSeconds(*rig.transcriber, 1.0, 0.1f);
    rig.transcriber->finish();
    EXPECT_TRUE(rig.got.pieces.empty());
    EXPECT_TRUE(rig.script->utteranceSamples.empty());
}

TEST(OnDeviceTranscriber, startFailsWithoutAModel)
{
    OnDeviceTranscriber t(QStringLiteral("en-US"), [](QString* error) {
        *error = QStringLiteral("no model");
        return std::unique_ptr<SpeechDecoder>();
    });
    std::atomic<int> calls = 0;
    feedSeconds(t, 1.0, 0.1f); // waits for the model, then goes with it
    const auto error
        = t.start([&](const LivePiece&) { ++calls; }, [&](const QString&) { ++calls; }, {});
    ASSERT_TRUE(error);
    // Told as a model that did not load: nothing is forbidden.
    EXPECT_EQ(*error, L("Không tải được mô hình nhận dạng giọng nói"));
    feedSeconds(t, 2.0, 0.1f);
    t.finish();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(t.engineDescription(), "PocketSphinx (en-US)");
}

TEST(OnDeviceTranscriber, anErrorClosesTheSegmentEmptyAtItsStart)
{
    Rig rig;
    ASSERT_FALSE(rig.start());
    feedSeconds(*rig.transcriber, 1.0, 0.1f);
    feedSeconds(*rig.transcriber, 1.0, 0.0f); // cut at 1.0 + 0.875 + 0.125 = 2.0
    {
        // The decoder's thread reads it under the same lock.
        std::lock_guard l(rig.script->lock);
        rig.script->failProcessCall = 17; // the second buffer of segment 2
    }
    feedSeconds(*rig.transcriber, 1.0, 0.1f);
    rig.transcriber->finish();

    const auto finals = rig.got.finals();
    ASSERT_GE(finals.size(), 2u);
    EXPECT_EQ(finals[1], (LivePiece{QString(), true, 2.0, 2.0, 2}));
    std::lock_guard l(rig.got.lock);
    EXPECT_EQ(rig.got.errors, std::vector<QString>{"decoder broke"});
    // The audio after the error goes to a new segment.
    EXPECT_EQ(finals.back().segment, 3);
}

TEST(OnDeviceTranscriber, pieceSpanWithoutWordsOrWithWordsOutOfOrder)
{
    for (const auto& [words, start, end] :
        std::vector<std::tuple<QList<DecodedWord>, double, double>>{
            {{}, 0.0, 0.0}, {{{"a", 0.7, 0.8}, {"b", 0.2, 0.3}}, 0.7, 0.7}}) {
        Rig rig;
        rig.script->words = words;
        ASSERT_FALSE(rig.start());
        feedSeconds(*rig.transcriber, 1.0, 0.1f);
        rig.transcriber->finish();
        const auto finals = rig.got.finals();
        ASSERT_EQ(finals.size(), 1u);
        EXPECT_DOUBLE_EQ(finals[0].start, start);
        EXPECT_DOUBLE_EQ(finals[0].end, end);
    }
}

TEST(OnDeviceTranscriber, aFullQueueDropsInsteadOfGrowing)
{
    Rig rig(4);
    std::promise<void> open;
    rig.script->gate = open.get_future().share();
    ASSERT_FALSE(rig.start());
    feedSeconds(*rig.transcriber, 2.0, 0.1f); // 16 buffers while recognition is stuck
    open.set_value();
    rig.transcriber->finish();

    // At most the buffer being decoded and the 4 queued ones got through.
    EXPECT_GE(rig.transcriber->droppedBuffers(), 11u);
    std::lock_guard l(rig.script->lock);
    EXPECT_LE(rig.script->utteranceSamples.at(0), 5 * bufferFrames / 3 + 64);
}

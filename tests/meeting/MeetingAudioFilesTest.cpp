#include "meeting/recorder/MeetingAudioFiles.h"

#include "media/AudioFileDecoder.h"
#include "media/SoundFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>

namespace
{
void writeCaf(const QString& path, double seconds)
{
    std::vector<float> s(size_t(seconds * 24000));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = 0.4f * float(std::sin(2 * M_PI * 300 * double(i) / 24000));
    auto writer = CafWriter::create(path.toStdString(), 24000);
    ASSERT_TRUE(writer);
    if (!s.empty())
        writer->write(s.data(), int64_t(s.size()));
}

// Sets the data size in the header as a writer killed long before its end left it.
void setHeaderSeconds(const QString& path, double seconds)
{
    std::fstream f(path.toStdString(), std::ios::binary | std::ios::in | std::ios::out);
    std::string bytes((std::istreambuf_iterator<char>(f)), {});
    const auto at = bytes.find("data");
    const uint64_t size = 4 + uint64_t(seconds * 24000) * 2;
    char field[8];
    for (int i = 0; i < 8; ++i)
        field[i] = char((size >> (8 * (7 - i))) & 0xff);
    f.seekp(std::streamoff(at + 4));
    f.write(field, 8);
}

// Seconds of audio the file decodes to; negative when it does not decode.
double decodedSeconds(const QString& path)
{
    auto decoder = AudioFileDecoder::open(path.toStdString(), 24000);
    if (!decoder)
        return -1;
    std::vector<float> block(32768);
    int64_t frames = 0;
    for (int64_t got; (got = decoder->read(block.data(), 32768)) > 0;)
        frames += got;
    return double(frames) / 24000;
}

std::string files(const QTemporaryDir& dir)
{
    return QDir(dir.path())
        .entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)
        .join(' ')
        .toStdString();
}
} // namespace

TEST(MeetingAudioFiles, FinalisingReplacesEachChannelFileOnlyWithAVerifiedCopy)
{
    struct Case {
        const char* name;
        std::function<void(const QString&)> prepare;
        std::string after;
        double meSeconds; // of me.m4a when it is made
    };
    const Case cases[] = {
        {"both channels",
            [](const QString& d) {
                writeCaf(d + "/me.caf", 1.5);
                writeCaf(d + "/them.caf", 0.7);
            },
            "me.m4a them.m4a", 1.5},
        {"microphone off", [](const QString& d) { writeCaf(d + "/them.caf", 0.7); }, "them.m4a",
            -1},
        {"old m4a and a leftover partial file are replaced",
            [](const QString& d) {
                writeCaf(d + "/me.caf", 1.5);
                writeCaf(d + "/old.caf", 4);
                ASSERT_FALSE(MeetingAudioFiles::transcodeToAAC(d + "/old.caf", d + "/me.m4a"));
                QFile::remove(d + "/old.caf");
                QFile(d + "/me.tmp.m4a").open(QIODevice::WriteOnly);
            },
            "me.m4a", 1.5},
        {"empty recording", [](const QString& d) { writeCaf(d + "/me.caf", 0); }, "me.m4a", -1},
        {"header says nothing was written",
            [](const QString& d) {
                writeCaf(d + "/me.caf", 1.5);
                setHeaderSeconds(d + "/me.caf", 0);
            },
            "me.m4a", 1.5},
        {"header behind the samples",
            [](const QString& d) {
                writeCaf(d + "/me.caf", 1.5);
                setHeaderSeconds(d + "/me.caf", 0.5);
            },
            "me.m4a", 1.5},
        {"file cut off",
            [](const QString& d) {
                writeCaf(d + "/me.caf", 1.5);
                QFile f(d + "/me.caf");
                ASSERT_TRUE(f.resize(f.size() - 24000)); // half a second of samples
            },
            "me.m4a", 1.0},
        {"unreadable",
            [](const QString& d) {
                QFile f(d + "/me.caf");
                f.open(QIODevice::WriteOnly);
                f.write("not a sound file at all");
            },
            "me.caf", -1},
        {"finished file cannot be moved into place",
            [](const QString& d) {
                writeCaf(d + "/me.caf", 1.5);
                QDir(d).mkpath("me.m4a/in-the-way");
            },
            "me.caf me.m4a", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        c.prepare(dir.path());
        MeetingAudioFiles::finalize(dir.path());
        EXPECT_EQ(files(dir), c.after);
        if (c.meSeconds >= 0) {
            EXPECT_NEAR(decodedSeconds(dir.path() + "/me.m4a"), c.meSeconds, 0.05);
        }
        if (c.after.find("them.m4a") != std::string::npos) {
            EXPECT_NEAR(decodedSeconds(dir.path() + "/them.m4a"), 0.7, 0.05);
        }
    }
}

TEST(MeetingAudioFiles, LookupPrefersTheChannelFileStillBeingRecorded)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    EXPECT_FALSE(MeetingAudioFiles::audioPath(MeetingChannel::me, d));
    QFile(d + "/me.m4a").open(QIODevice::WriteOnly);
    EXPECT_EQ(MeetingAudioFiles::audioPath(MeetingChannel::me, d), d + "/me.m4a");
    QFile(d + "/me.caf").open(QIODevice::WriteOnly);
    EXPECT_EQ(MeetingAudioFiles::audioPath(MeetingChannel::me, d), d + "/me.caf");
    EXPECT_FALSE(MeetingAudioFiles::audioPath(MeetingChannel::them, d));
}

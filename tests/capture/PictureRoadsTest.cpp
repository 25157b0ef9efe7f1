// PNGs that claim more than they hold, or more than the program opens, on every road a
// picture is read by: each is refused at once, without allocating for what it claims.
// Each road runs in a child process of its own, whose peak memory and CPU time it reports.
#include "platform/PictureFiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <zlib.h>

namespace picture_roads
{

QByteArray bigEndian(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// A chunk of `type` holding `data`, whose length field says `claimed` when given.
QByteArray chunk(const QByteArray& type, const QByteArray& data, qint64 claimed = -1)
{
    const QByteArray body = type + data;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()));
    return bigEndian(quint32(claimed < 0 ? data.size() : claimed)) + body + bigEndian(quint32(crc));
}

QByteArray header(quint32 width, quint32 height, int depth = 8, int colourType = 2)
{
    QByteArray kind(5, '\0');
    kind[0] = char(depth);
    kind[1] = char(colourType);
    return chunk("IHDR", bigEndian(width) + bigEndian(height) + kind);
}

QByteArray deflated(qint64 zeros)
{
    z_stream stream{};
    deflateInit(&stream, 9);
    QByteArray out(qsizetype(zeros / 1000 + 1024), '\0');
    const QByteArray block(1 << 20, '\0');
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    for (qint64 left = zeros; left > 0 || stream.avail_in;) {
        if (!stream.avail_in && left > 0) {
            const qint64 take = std::min<qint64>(left, block.size());
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(block.constData()));
            stream.avail_in = uInt(take);
            left -= take;
        }
        deflate(&stream, Z_NO_FLUSH);
    }
    deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

const QByteArray kSignature("\x89PNG\r\n\x1a\n", 8);

// Four grey pixels a row, four rows: the picture data every fixture but the large ones ends with.
QByteArray smallPicture()
{
    QByteArray rows;
    for (int y = 0; y < 4; ++y)
        rows += QByteArray(1, '\0') + QByteArray(12, char(0x80));
    return chunk("IDAT", qCompress(rows).mid(4)) + chunk("IEND", {});
}

struct Road {
    bool taken = false;
    QSize tooLarge;
    qint64 cpuMs = -1;
    qint64 peakGrowthKb = -1;
};

class PictureRoads : public ::testing::Test
{
protected:
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        return path;
    }

    Road take(const QString& road, const QString& path)
    {
        QTemporaryDir data;
        QProcess child;
        child.start(VX_PICTURE_ROAD_CHILD, {road, path, data.path()});
        // Today's readers took 12 s over a 115-byte file: long enough to tell, not to hang.
        if (!child.waitForFinished(120000) || child.exitCode() != 0) {
            child.kill();
            child.waitForFinished();
            ADD_FAILURE() << road.toStdString()
                          << " ended badly: " << child.readAllStandardError().toStdString();
            return {};
        }
        static const QRegularExpression line(
            QStringLiteral(R"(taken (\d) size (-?\d+)x(-?\d+) cpu-ms (\d+) peak-growth-kb (\d+))"));
        const auto match = line.match(QString::fromLatin1(child.readAllStandardOutput()));
        EXPECT_TRUE(match.hasMatch());
        return Road{match.captured(1) == u"1",
            QSize(match.captured(2).toInt(), match.captured(3).toInt()),
            match.captured(4).toLongLong(), match.captured(5).toLongLong()};
    }

    QTemporaryDir dir;
};

} // namespace picture_roads

using namespace picture_roads;

TEST_F(PictureRoads, PngsClaimingMoreThanTheyHoldAreRefusedAtOnceOnEveryRoad)
{
    const QByteArray picture = smallPicture();
    const QByteArray bomb = deflated(512LL * 1024 * 1024);
    // Pixels past the limit in a picture that is whole and valid: 11000 rows of 11000
    // grey pixels, 8-bit and 16-bit with a transparent grey.
    const auto rows = [](int side, int bytesPerPixel) {
        return chunk("IDAT", deflated(qint64(side) * (1 + qint64(side) * bytesPerPixel)));
    };
    struct Case {
        const char* what;
        QByteArray bytes;
        QSize tooLarge;
    };
    const Case cases[] = {
        {"text claiming 2 GB",
            kSignature + header(4, 4) + chunk("tEXt", "Comment", 0x7FFFFFF0) + picture, {}},
        {"compressed text claiming 2 GB",
            kSignature + header(4, 4) + chunk("zTXt", "a", 0x7FFFFFF0) + picture, {}},
        {"international text claiming 2 GB",
            kSignature + header(4, 4) + chunk("iTXt", "a", 0x7FFFFFF0) + picture, {}},
        {"a private chunk claiming 2 GB",
            kSignature + header(4, 4) + chunk("vpAg", "a", 0x7FFFFFF0) + picture, {}},
        {"a 16-bit picture with a transparent colour and text claiming 2 GB",
            kSignature + header(4, 4, 16, 0) + chunk("tRNS", QByteArray("\0\1", 2))
                + chunk("tEXt", "Comment", 0x7FFFFFF0) + picture,
            {}},
        {"a header of the largest sides", kSignature + header(0x7FFFFFFF, 0x7FFFFFFF) + picture,
            QSize(0x7FFFFFFF, 0x7FFFFFFF)},
        {"a header of 100000 x 100000", kSignature + header(100000, 100000) + picture,
            QSize(100000, 100000)},
        {"a colour profile inflating to 512 MB",
            kSignature + header(4, 4) + chunk("iCCP", QByteArray("icc\0\0", 5) + bomb) + picture,
            {}},
        {"text inflating to 512 MB",
            kSignature + header(4, 4) + chunk("zTXt", QByteArray("Comment\0\0", 9) + bomb)
                + picture,
            {}},
        {"11000 x 11000 grey pixels",
            kSignature + header(11000, 11000, 8, 0) + rows(11000, 1) + chunk("IEND", {}),
            QSize(11000, 11000)},
        {"11000 x 11000 16-bit grey pixels with a transparent grey",
            kSignature + header(11000, 11000, 16, 0) + chunk("tRNS", QByteArray("\0\1", 2))
                + rows(11000, 2) + chunk("IEND", {}),
            QSize(11000, 11000)},
    };
    ASSERT_GT(qint64(11000) * 11000, kLargestPicturePixels);
    // Far below what any of them claims; a kept profile or text may take this much.
    constexpr qint64 kMostGrowthKb = 64 * 1024;
    for (const char* road : {"editor", "thumbnail", "clipboard", "copyback"}) {
        // The same road takes a picture that is fine, so a refusal is the file's doing.
        const Road fine = take(road, write("fine.png", kSignature + header(4, 4) + picture));
        EXPECT_TRUE(fine.taken) << road << " refuses a good picture";
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(road) + ": " + c.what);
            const Road r = take(road, write("claims.png", c.bytes));
            EXPECT_FALSE(r.taken);
            EXPECT_LT(r.cpuMs, 1000);
            EXPECT_LT(r.peakGrowthKb, kMostGrowthKb);
            // The editor names the size of a picture it refuses for its size, and only then.
            if (QLatin1String(road) == u"editor")
                EXPECT_EQ(r.tooLarge, c.tooLarge.isValid() ? c.tooLarge : QSize(-1, -1));
            std::printf("%-10s %-68s taken %d cpu %5lld ms peak +%7lld kB (%lld bytes)\n", road,
                c.what, int(r.taken), r.cpuMs, r.peakGrowthKb, qint64(c.bytes.size()));
        }
    }
}

// Pictures copied by another program, kept by the running program and pasted back from
// its history, as another program pastes them: every type from the picture as the
// program shows it; and a PNG that claims more than it holds kept out of the history at
// once, without the program allocating for the claim.
#include "support/AppProcess.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtEndian>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

namespace
{

class PasteBack : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(app.isValid());
        app.setSetting("onboarded", true);
        app.setSetting("ocrImages", false);
        app.enableCommands();
        ASSERT_TRUE(app.startAndWait()) << app.report().toStdString();
    }
    void TearDown() override
    {
        EXPECT_TRUE(app.stop(AppProcess::kSlowMs)) << app.report().constData();
    }

    QJsonArray clips() const
    {
        QFile f(app.path("data/Velmoratix/clips.json"));
        return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).array()
                                           : QJsonArray();
    }
    bool hasClip(const QString& key, const QJsonValue& value) const
    {
        const QJsonArray all = clips();
        return std::any_of(all.begin(), all.end(),
            [&](const QJsonValue& c) { return c.toObject().value(key) == value; });
    }
    // Copied by xclip, which serves it in the background until another owner takes over.
    static bool copy(const QByteArray& bytes, const QString& type)
    {
        return xclip({"-selection", "clipboard", "-t", type}, bytes).has_value();
    }

    // The program's peak memory (VmHWM) in kB and the CPU time it has used in ms.
    std::pair<qint64, qint64> usage()
    {
        const qint64 pid = app.process().processId();
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        qint64 peak = -1;
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray& line : status.readAll().split('\n'))
                if (line.startsWith("VmHWM:"))
                    peak = line.mid(6).trimmed().split(' ').first().toLongLong();
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        qint64 cpu = -1;
        if (stat.open(QIODevice::ReadOnly)) {
            // The fields after the name, which may hold spaces: utime and stime are 14 and 15.
            const QList<QByteArray> fields = stat.readAll().split(')').last().trimmed().split(' ');
            if (fields.size() > 13)
                cpu = (fields[11].toLongLong() + fields[12].toLongLong()) * 1000
                    / sysconf(_SC_CLK_TCK);
        }
        return {peak, cpu};
    }

    bool windowUnderPointerIsOurs()
    {
        QProcess where;
        where.start("xdotool", {"getmouselocation", "--shell"});
        if (!where.waitForFinished(AppProcess::kSlowMs))
            return false;
        const QByteArray out = where.readAllStandardOutput();
        const qsizetype at = out.indexOf("WINDOW=");
        if (at < 0)
            return false;
        QProcess owner;
        owner.start("xdotool", {"getwindowpid", QString::fromLatin1(out.mid(at + 7).trimmed())});
        return owner.waitForFinished(AppProcess::kSlowMs)
            && owner.readAllStandardOutput().trimmed().toLongLong() == app.process().processId();
    }

    AppProcess app;
};

// What ImageMagick reads in a picture file, 8 bits a channel.
QImage magickReading(const QString& path)
{
    QProcess magick;
    magick.start("convert", {path, "-depth", "8", "rgba:-"});
    if (!magick.waitForFinished(AppProcess::kSlowMs))
        return {};
    QProcess size;
    size.start("identify", {"-format", "%w %h", path});
    if (!size.waitForFinished(AppProcess::kSlowMs))
        return {};
    const QList<QByteArray> wh = size.readAllStandardOutput().split(' ');
    const QByteArray rgba = magick.readAllStandardOutput();
    const int width = wh.value(0).toInt(), height = wh.value(1).toInt();
    if (rgba.size() != qsizetype(width) * height * 4)
        return {};
    return QImage(reinterpret_cast<const uchar*>(rgba.constData()), width, height, width * 4,
        QImage::Format_RGBA8888)
        .copy();
}

} // namespace

// A 16-bit PNG with a transparent colour, which Qt's PNG reader squeezes into stripes, is
// pasted back as a BMP with the pixels ImageMagick reads in it.
TEST_F(PasteBack, ASixteenBitPictureWithATransparentColourPastesBackAsItShows)
{
    const QString png = app.path("trns16.png");
    ASSERT_EQ(
        QProcess::execute("convert",
            {"-size", "64x48", "gradient:#2050d0-#e0a030", "-depth", "16", "-fill", "rgb(0,255,0)",
                "-draw", "rectangle 8,8 20,20", "-transparent", "rgb(0,255,0)", "-define",
                "png:exclude-chunks=gAMA,cHRM,bKGD,date,tIME", "PNG48:" + png}),
        0);
    QFile file(png);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // What it claims to be: 16-bit colour without alpha, with a transparent colour, and
    // no colour space of its own, so that its pixels show as ImageMagick reads them.
    ASSERT_EQ(bytes[24], 16);
    ASSERT_EQ(bytes[25], 2);
    ASSERT_TRUE(bytes.contains("tRNS"));

    ASSERT_TRUE(copy(bytes, "image/png"));
    ASSERT_TRUE(waitUntil([&] { return hasClip("byteSize", bytes.size()); }, AppProcess::kSlowMs))
        << QJsonDocument(clips()).toJson().constData();

    // Pasted back by a click on its card, the newest in the history.
    app.send("notch:clipboard\n");
    QRect panel;
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto dump = app.dump();
            for (const DumpedWindow& w : dump ? dump->windows : QList<DumpedWindow>())
                if (w.objectName == "NotchPanel" && w.visible && w.frame.height() > 200)
                    panel = w.frame;
            return panel.isValid();
        },
        AppProcess::kSlowMs));
    // The first card lies at the start of the clip strip; it takes clicks once the panel's
    // shape has grown over it, which follows the frame.
    const QPoint card = panel.topLeft() + QPoint(137, 165);
    ASSERT_TRUE(xdotool({"mousemove", QString::number(card.x()), QString::number(card.y())}));
    ASSERT_TRUE(waitUntil([&] { return windowUnderPointerIsOurs(); }, AppProcess::kSlowMs));
    ASSERT_TRUE(xdotool({"click", "1"}));
    // Once the program owns the clipboard, it offers the types xclip did not.
    ASSERT_TRUE(waitUntil(
        [&] {
            return xclip({"-o", "-selection", "clipboard", "-t", "TARGETS"})
                .value_or("")
                .contains("image/bmp");
        },
        AppProcess::kSlowMs));
    const QByteArray bmp = xclip({"-o", "-selection", "clipboard", "-t", "image/bmp"}).value_or("");
    const QImage bmpImage = QImage::fromData(bmp, "BMP");
    const bool keepsAlpha = bmpImage.hasAlphaChannel();
    const QImage pasted = bmpImage.convertToFormat(QImage::Format_RGBA8888);
    const QImage magick = magickReading(png);
    ASSERT_FALSE(magick.isNull());
    ASSERT_EQ(pasted.size(), magick.size());
    // A BMP keeps no transparency a paste would honour: a transparent pixel is compared
    // by its alpha where the BMP keeps one, an opaque one by its colour.
    int differing = 0;
    for (int y = 0; y < magick.height(); ++y)
        for (int x = 0; x < magick.width(); ++x) {
            const QColor m = magick.pixelColor(x, y), p = pasted.pixelColor(x, y);
            const bool same = m.alpha() == 0 ? (!keepsAlpha || p.alpha() == 0)
                                             : std::abs(m.red() - p.red()) <= 2
                    && std::abs(m.green() - p.green()) <= 2 && std::abs(m.blue() - p.blue()) <= 2;
            differing += !same;
        }
    std::printf("pixels differing from ImageMagick: %d of %d\n", differing,
        magick.width() * magick.height());
    EXPECT_EQ(differing, 0);
}

// A PNG whose text chunk claims 2 GB, in a file of a hundred bytes, copied by another
// program: nothing is kept, and the program spent neither the memory nor the time the
// claim would cost.
TEST_F(PasteBack, APngClaimingMoreThanItHoldsIsKeptOutAtOnce)
{
    const auto chunk = [](const QByteArray& type, const QByteArray& data, quint32 claimed) {
        QByteArray out(4, '\0');
        qToBigEndian(claimed, out.data());
        const QByteArray body = type + data;
        QByteArray crc(4, '\0');
        qToBigEndian(
            quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))),
            crc.data());
        return out + body + crc;
    };
    QByteArray header(13, '\0');
    qToBigEndian(quint32(4), header.data());
    qToBigEndian(quint32(4), header.data() + 4);
    header[8] = 8;
    header[9] = 2;
    const QByteArray claims = QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header, 13)
        + chunk("tEXt", "Comment", 0x7FFFFFF0) + chunk("IEND", {}, 0);
    const auto [peakBefore, cpuBefore] = usage();
    ASSERT_GT(peakBefore, 0);
    ASSERT_TRUE(copy(claims, "image/png"));
    ASSERT_TRUE(app.awaitLogLine("store: picture of no kept kind refused", AppProcess::kSlowMs))
        << app.report().constData();
    const auto [peakAfter, cpuAfter] = usage();
    std::printf(
        "peak memory +%lld kB, CPU %lld ms\n", peakAfter - peakBefore, cpuAfter - cpuBefore);
    EXPECT_FALSE(hasClip("kind", "image"));
    EXPECT_LT(peakAfter - peakBefore, 64 * 1024);
    EXPECT_LT(cpuAfter - cpuBefore, 1000);
}

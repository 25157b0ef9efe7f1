// Every road a movie's pictures take, for sizes whose lines are no whole number of
// FFmpeg's 16-pixel blocks. The program runs with glibc's heap checks (see CMakeLists.txt),
// so a write past the end of a picture buffer stops it at the next free.
#include "media/GifExporter.h"
#include "media/HevcCompressor.h"
#include "media/MovieExport.h"
#include "media/ThumbnailExtractor.h"
#include "media/VideoFrameReader.h"
#include "media/VideoProbe.h"

#include <QColor>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>

namespace
{
// The colour of every fixture picture, and how far a decoded pixel may stray from it.
const QColor kColour(0x30, 0x70, 0xc0);
constexpr int kTolerance = 12;

struct PictureSize {
    int width;
    int height;
};

// Three tenths of a second at 10 pictures a second of one colour: three pictures, the
// fewest that hold a key frame to jump back to and one to jump past. x264 takes even sides
// only, so odd heights are written with the mpeg4 encoder, still 4:2:0; how well either
// encodes is not the point, so x264 takes its fastest preset.
bool writeMovie(const QString& path, PictureSize s)
{
    // The colour source makes even sides only; the scaler gives the odd ones.
    const QString source = QString("color=c=0x3070c0:s=%1x%2:r=10:d=0.3,scale=%1:%3,format=yuv420p")
                               .arg(s.width)
                               .arg(s.height + s.height % 2)
                               .arg(s.height);
    QProcess p;
    p.start("ffmpeg",
        {"-v", "error", "-y", "-f", "lavfi", "-i", source, "-c:v",
            s.height % 2 ? "mpeg4" : "libx264", "-preset", "ultrafast", "-threads", "1", "-g", "2",
            path});
    return p.waitForFinished(60000) && p.exitCode() == 0;
}

// The pixels the vector code would leave behind or overrun: the last 16 of each line and
// the whole last line.
::testing::AssertionResult edgesHaveTheColour(const QImage& image)
{
    const auto near = [](QRgb p) {
        return std::abs(qRed(p) - kColour.red()) <= kTolerance
            && std::abs(qGreen(p) - kColour.green()) <= kTolerance
            && std::abs(qBlue(p) - kColour.blue()) <= kTolerance;
    };
    for (int y = 0; y < image.height(); ++y) {
        const int from = y == image.height() - 1 ? 0 : std::max(0, image.width() - 16);
        for (int x = from; x < image.width(); ++x) {
            if (!near(image.pixel(x, y)))
                return ::testing::AssertionFailure()
                    << "pixel (" << x << ", " << y << ") is " << std::hex << image.pixel(x, y);
        }
    }
    return ::testing::AssertionSuccess();
}

class PictureSizes : public ::testing::TestWithParam<PictureSize>
{
protected:
    static void SetUpTestSuite() { movies_ = new QTemporaryDir; }
    static void TearDownTestSuite() { delete movies_; }
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid() && movies_->isValid());
        // Each size's movie is written once, for the three tests of that size.
        if (!QFile::exists(source())) {
            ASSERT_TRUE(writeMovie(source(), size()));
        }
    }
    PictureSize size() const { return GetParam(); }
    QString source() const
    {
        return movies_->filePath(QString("%1x%2.mp4").arg(size().width).arg(size().height));
    }
    std::filesystem::path file(const char* name) const { return dir_.filePath(name).toStdString(); }

private:
    static inline QTemporaryDir* movies_ = nullptr;
    QTemporaryDir dir_;
};
} // namespace

TEST_P(PictureSizes, PreviewReadsWholePicturesForwardAndAfterASeek)
{
    auto reader = VideoFrameReader::open(source().toStdString());
    ASSERT_TRUE(reader);
    // Forward picture by picture, a jump back to the start and one forward past a key frame.
    for (double t : {0.0, 0.1, 0.2, 0.0, 0.25, 0.15}) {
        const auto frame = reader->frameAt(t);
        ASSERT_TRUE(frame) << t;
        ASSERT_EQ(frame->image.size(), QSize(size().width, size().height)) << t;
        EXPECT_TRUE(edgesHaveTheColour(frame->image)) << t;
    }
    // Scaled down, as the editor's stage shows a large movie.
    reader->setMaxSize({size().width / 3, size().height / 3});
    const auto small = reader->frameAt(0.2);
    ASSERT_TRUE(small);
    EXPECT_TRUE(edgesHaveTheColour(small->image));
}

TEST_P(PictureSizes, ThumbnailsAndTheFirstPictureAreWhole)
{
    const int largest = std::max(size().width, size().height);
    const std::vector<QImage> strip = extractThumbnails(source().toStdString(), 0.3, 2, largest);
    ASSERT_EQ(strip.size(), 2u);
    for (const QImage& picture : strip) {
        EXPECT_EQ(picture.size(), QSize(size().width, size().height));
        EXPECT_TRUE(edgesHaveTheColour(picture));
    }
    const QImage first = firstFrame(source().toStdString(), {largest, largest});
    ASSERT_EQ(first.size(), QSize(size().width, size().height));
    EXPECT_TRUE(edgesHaveTheColour(first));
}

TEST_P(PictureSizes, ExportsAsMovieGifAndCompressedMovie)
{
    MovieExportSpec spec;
    spec.source = source().toStdString();
    spec.pieces = {{0, 0.3, 1}};
    // One thread and the fastest preset: the sizes are the point here.
    spec.threads = 1;
    spec.preset = "ultrafast";
    // A renderer that draws nothing still sends every picture through the RGB road.
    spec.render = [](const QImage& frame, double) { return frame; };
    std::string error;
    ASSERT_TRUE(exportMovie(spec, file("edited.mp4"), {}, &error)) << error;
    const auto edited = probeVideo(file("edited.mp4"));
    ASSERT_TRUE(edited);
    const QSize expected = fitMovieSize({size().width, size().height}, {});
    EXPECT_EQ(QSize(edited->width, edited->height), expected);

    EXPECT_TRUE(exportGif(source().toStdString(), file("moving.gif"), 10, 640));
    EXPECT_TRUE(compressHevc(source().toStdString(), file("small.mp4"), 0.1, {}, 1));
    const auto small = probeVideo(file("small.mp4"));
    ASSERT_TRUE(small);
    EXPECT_EQ(small->width, size().width / 2 * 2);
}

// The sizes are the point, so they stay large: lines that end a few pixels into a block,
// odd heights, and the widest and tallest pictures the program meets (a 4K-wide strip, a
// full HD screen one column short), whose buffers are the largest to overrun.
INSTANTIATE_TEST_SUITE_P(Sizes, PictureSizes,
    ::testing::Values(PictureSize{600, 400}, PictureSize{600, 405}, PictureSize{602, 400},
        PictureSize{616, 400}, PictureSize{616, 405}, PictureSize{1366, 405},
        PictureSize{1918, 1080}, PictureSize{3840, 400}),
    [](const auto& info) {
        return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
    });

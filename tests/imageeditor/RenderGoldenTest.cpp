// Text, bubbles and arrows compared with reviewed pictures. Set VX_UPDATE_GOLDENS=1 to write
// them anew, then look at each before committing.
#include "RenderProbe.h"

#include <QDir>

using namespace probe;

namespace
{

QImage lightBase(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(235 - x * 60 / w, 225, 200 + y * 40 / h));
    return image;
}

Annot textAnnot(QPointF at, const char* text, RGBA color, double width, int style)
{
    Annot a = annot(AnnotTool::text, {at}, color, width, style);
    a.text = QString::fromUtf8(text);
    return a;
}

void compareWithGolden(const char* name, const QImage& actual)
{
    const QString path = QStringLiteral(VX_GOLDEN_DIR "/%1.png").arg(QLatin1String(name));
    if (qEnvironmentVariableIntValue("VX_UPDATE_GOLDENS") == 1) {
        QDir().mkpath(QStringLiteral(VX_GOLDEN_DIR));
        ASSERT_TRUE(actual.convertToFormat(QImage::Format_RGB32).save(path));
        GTEST_SKIP() << "wrote " << path.toStdString();
    }
    const QImage golden(path);
    ASSERT_FALSE(golden.isNull()) << "missing " << path.toStdString();
    const QImage expected = golden.convertToFormat(QImage::Format_RGB32);
    const QImage got = actual.convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(got.size(), expected.size());
    qsizetype off = 0;
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x) {
            const QRgb a = got.pixel(x, y);
            const QRgb b = expected.pixel(x, y);
            off += std::abs(qRed(a) - qRed(b)) > 2 || std::abs(qGreen(a) - qGreen(b)) > 2
                || std::abs(qBlue(a) - qBlue(b)) > 2;
        }
    const qsizetype allowed = got.width() * got.height() / 200; // 0.5 %
    EXPECT_LE(off, allowed) << name << ": " << off << " pixels differ by more than 2";
}

} // namespace

TEST(RenderGolden, TextStyles)
{
    const QImage base = lightBase(220, 150);
    const std::vector<Annot> annots{
        textAnnot({10, 8}, "Bóng đổ", {0.1, 0.35, 0.9, 1}, 4, 0),
        textAnnot({10, 50}, "Viền trắng", {0.9, 0.15, 0.2, 1}, 4, 2),
        textAnnot({130, 8}, "Light", {1, 1, 0.6, 1}, 3, 0),
        textAnnot({20, 100}, "Hai\ndòng", {0.2, 0.2, 0.2, 1}, 2, 0),
        textAnnot({110, 100}, "Sáng", {0.95, 0.95, 0.95, 1}, 3, 2),
    };
    compareWithGolden("text-styles", flat(base, annots));
}

TEST(RenderGolden, Bubbles)
{
    const QImage base = lightBase(220, 130);
    const std::vector<Annot> annots{
        textAnnot({20, 15}, "Bấm vào đây", {0.1, 0.45, 0.95, 1}, 4, 1),
        textAnnot({20, 75}, "Nhỏ", {1, 0.85, 0.2, 1}, 2, 1), // f = 12: the fixed shadow and tail
        textAnnot({120, 80}, "", {0.3, 0.75, 0.4, 1}, 3, 1),
    };
    compareWithGolden("bubbles", flat(base, annots));
}

TEST(RenderGolden, Arrows)
{
    const QImage base = lightBase(220, 140);
    const std::vector<Annot> annots{
        annot(AnnotTool::arrow, {{15, 25}, {200, 25}}, {0.9, 0.1, 0.1, 1}, 4, 0),
        annot(AnnotTool::arrow, {{20, 120}, {150, 60}}, {0.1, 0.5, 0.9, 1}, 3, 1),
        annot(AnnotTool::arrow, {{170, 125}, {205, 55}}, {0.1, 0.6, 0.3, 1}, 2, 2),
        annot(AnnotTool::arrow, {{10, 60}, {18, 64}}, {0.2, 0.2, 0.2, 1}, 4, 0), // head shrinks
    };
    compareWithGolden("arrows", flat(base, annots));
}

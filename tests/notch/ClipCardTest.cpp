#include "notch/ClipCard.h"

#include "core/DisplayTexts.h"
#include "core/TextLookup.h"
#include "notch/NotchFixture.h"
#include "notch/TextLines.h"
#include "ui/TextLayout.h"
#include "ui/Theme.h"

#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QTextLayout>
#include <gtest/gtest.h>

namespace
{

class ClipCardTest : public ::testing::Test
{
protected:
    // A PNG in the history's images folder, as the store keeps copied images.
    QString storedImage(const QString& name, QColor color)
    {
        QImage image(400, 200, QImage::Format_RGB32);
        image.fill(color);
        const QString path = f.clips.imagesDirectory() + '/' + name;
        image.save(path, "PNG");
        return path;
    }
    ClipCard::Content content(const ClipItem& item, int index = 0)
    {
        return ClipCard::content(item, index, f.clips.imagesDirectory());
    }
    static QImage render(const ClipCard::Content& c, bool selected)
    {
        QImage image(ClipCard::kSize.toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter painter(&image);
        ClipCard::paint(painter, QRectF(QPointF(0, 0), ClipCard::kSize), c, selected, 0);
        return image;
    }

    NotchFixture f;
};

} // namespace

TEST_F(ClipCardTest, PreviewsEachKind)
{
    ClipItem titled = NotchFixture::clip(ClipKind::text, "body text");
    titled.title = "My title";
    ClipItem namedLink = NotchFixture::clip(ClipKind::link, "https://www.example.com/a?b=1");
    namedLink.title = "Example page";
    ClipItem threeFiles = NotchFixture::clip(ClipKind::file, "/tmp/a.txt");
    threeFiles.filePaths = QStringList{"/tmp/a.txt", "/tmp/b.png", "/tmp/c"};
    struct Case {
        const char* what;
        ClipItem item;
        QString title;
        QString header;
        QString body;
        int lines;
        QString count;
    };
    const Case cases[] = {
        {"text", NotchFixture::clip(ClipKind::text, "just text"), "", "", "just text", 7, ""},
        {"titled text", titled, "My title", "", "body text", 6, ""},
        {"link", NotchFixture::clip(ClipKind::link, "https://www.example.com/a?b=1"), "",
            "www.example.com", "https://www.example.com/a?b=1", 4, ""},
        {"named link", namedLink, "", "www.example.com", "Example page", 4, ""},
        {"no address", NotchFixture::clip(ClipKind::link, "not an address"), "", L("Liên kết"),
            "not an address", 4, ""},
        {"no host", NotchFixture::clip(ClipKind::link, "mailto:me@example.com"), "", L("Liên kết"),
            "mailto:me@example.com", 4, ""},
        {"one file", NotchFixture::clip(ClipKind::file, "/tmp/a.txt"), "", "", "a.txt", 3, ""},
        {"three files", threeFiles, "", "", "a.txt, b.png, c", 3, L("%@ tệp", 3)},
    };
    for (const Case& c : cases) {
        const ClipCard::Content shown = content(c.item);
        EXPECT_EQ(shown.title, c.title) << c.what;
        EXPECT_EQ(shown.header, c.header) << c.what;
        EXPECT_EQ(shown.body, c.body) << c.what;
        EXPECT_EQ(shown.bodyLines, c.lines) << c.what;
        EXPECT_EQ(shown.countLine, c.count) << c.what;
    }
    EXPECT_EQ(content(threeFiles).iconPath, "/tmp/a.txt");
}

TEST_F(ClipCardTest, AHugeTextIsLaidOutOnlyAsFarAsTheCardShows)
{
    // Many megabytes of a text whose characters take two code units each, started off
    // by one so that a cut at the limit would split a character.
    QString huge = QStringLiteral("a");
    const QString smile = QStringLiteral("\U0001F600 ");
    huge.reserve(3 * 1000 * 1000 + 1);
    while (huge.size() < 3 * 1000 * 1000)
        huge += smile;
    ClipItem item = NotchFixture::clip(ClipKind::text, huge);
    item.title = huge;
    ClipItem link = NotchFixture::clip(ClipKind::link, huge);

    for (const ClipItem& clip : {item, link}) {
        const ClipCard::Content c = content(clip);
        EXPECT_LE(c.body.size(), TextLines::kPreviewChars);
        EXPECT_LE(c.title.size(), TextLines::kPreviewChars);
        ASSERT_FALSE(c.body.isEmpty());
        EXPECT_FALSE(c.body.back().isHighSurrogate());
        EXPECT_TRUE(huge.startsWith(c.body));
    }
    // Short texts are shown whole.
    EXPECT_EQ(content(NotchFixture::clip(ClipKind::text, "short")).body, "short");

    // Drawn, it ends in an ellipsis, and nothing is reported about characters that the
    // fonts cannot draw.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous
        = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
              warnings.append(message);
          });
    const QImage image = render(content(item), false);
    qInstallMessageHandler(previous);
    EXPECT_FALSE(image.isNull());
    EXPECT_EQ(warnings, QStringList());
}

TEST_F(ClipCardTest, LongTextsShowTheLinesTheWholeTextWouldGive)
{
    // Cards and toasts lay out only the start of a long text; what they show must be what
    // laying out all of it gives, whatever the characters' widths and the line breaks.
    const QFont font = Theme::font(12);
    const qreal width = 148;
    // The lines of the whole text, its line breaks as line separators; the last line
    // shown holds the rest, elided.
    const auto wholeLines = [&](const QString& text, int maxLines) {
        const QString paragraph = QString(text).replace(u'\n', QChar::LineSeparator);
        QTextLayout layout(paragraph, font);
        layout.setTextOption(TextLayout::wrapOption());
        layout.beginLayout();
        QStringList lines;
        for (QTextLine line = layout.createLine(); line.isValid() && lines.size() < maxLines;
             line = layout.createLine()) {
            line.setLineWidth(width);
            const bool last = lines.size() == maxLines - 1;
            QString piece = paragraph.mid(line.textStart(), last ? -1 : line.textLength());
            lines.append(last ? QFontMetricsF(font).elidedText(
                             piece.replace(QChar::LineSeparator, u' '), Qt::ElideRight, width)
                              : piece.remove(QChar::LineSeparator).trimmed());
        }
        layout.endLayout();
        return lines;
    };
    const QString texts[] = {
        QStringLiteral("line 1 of a large copy, dòng dài\n").repeated(300),
        QStringLiteral("supercalifragilistic").repeated(400),
        QStringLiteral("i").repeated(6000),
        QStringLiteral("a\n").repeated(3000),
        QStringLiteral("\n").repeated(10) + QStringLiteral("tail"),
        QString::fromUtf8("日本語のテキストです。").repeated(500),
        QString::fromUtf8("a\u200B").repeated(4000),
        // Characters of no width: the start that a guess takes fits in any line.
        QString(3000, QChar(0x200B)) + QStringLiteral("then words ").repeated(100),
        QString::fromUtf8("\U0001F600").repeated(3000),
        QStringLiteral("short text"),
    };
    for (const QString& text : texts) {
        for (const int maxLines : {1, 3, 7}) {
            EXPECT_EQ(TextLines::wrapped(text, font, width, maxLines), wholeLines(text, maxLines))
                << text.left(20).toStdString() << " in " << maxLines << " lines";
        }
        EXPECT_EQ(TextLines::elidedLine(text, font, width),
            QFontMetricsF(font).elidedText(text, Qt::ElideRight, width))
            << text.left(20).toStdString();
    }
}

TEST_F(ClipCardTest, ColourTextIsBlackOnlyOnLightSwatches)
{
    struct Case {
        QString text;
        QColor swatch;
        bool dark;
    };
    const Case cases[] = {
        {"#FFFFFF", Qt::white, true},
        {"#000000", Qt::black, false},
        // Luminance exactly 0.6 is not light enough.
        {"#999999", QColor(0x99, 0x99, 0x99), false},
        {"#9a9a9a", QColor(0x9a, 0x9a, 0x9a), true},
        {"#ffff00", Qt::yellow, true},
        {"#0000ff", Qt::blue, false},
        // Not a colour: a grey swatch with white text.
        {"rgb(1,2,3)", Qt::gray, false},
    };
    for (const Case& c : cases) {
        const ClipCard::Content shown = content(NotchFixture::clip(ClipKind::color, c.text));
        EXPECT_EQ(shown.swatch, c.swatch) << c.text.toStdString();
        EXPECT_EQ(shown.darkText, c.dark) << c.text.toStdString();
        EXPECT_EQ(shown.body, c.text);
    }

    // Drawn: the swatch fills the preview and the text is black on it.
    const QImage white = render(content(NotchFixture::clip(ClipKind::color, "#FFFFFF")), false);
    EXPECT_EQ(QColor(white.pixel(84, 40)), QColor(Qt::white));
    int darkPixels = 0;
    for (int y = 110; y < 135; ++y) {
        for (int x = 10; x < 80; ++x)
            darkPixels += qGray(white.pixel(x, y)) < 80;
    }
    EXPECT_GT(darkPixels, 20);
}

TEST_F(ClipCardTest, ImagesShowTheirStoredThumbnail)
{
    const QString path = storedImage("red.png", Qt::red);
    ClipItem image = NotchFixture::clip(ClipKind::image, "");
    image.imageFile = "red.png";
    // The card reads no file: it has a picture only once the preview has been decoded.
    const ClipCard::Content before = content(image);
    EXPECT_TRUE(before.picture.isNull());
    EXPECT_EQ(before.picturePath, path);
    ASSERT_FALSE(thumbnail(path, ClipCard::kThumbnailPixels).isNull());
    const ClipCard::Content shown = content(image);
    ASSERT_FALSE(shown.picture.isNull());
    // Decoded no larger than twice the preview size.
    EXPECT_LE(qMax(shown.picture.width(), shown.picture.height()), 2 * ClipCard::kThumbnailPixels);
    const QImage drawn = render(shown, false);
    EXPECT_EQ(QColor(drawn.pixel(84, 60)), QColor(Qt::red));

    // A missing file shows the placeholder; a name that would leave the folder is not
    // even read.
    image.imageFile = "gone.png";
    EXPECT_TRUE(thumbnail(content(image).picturePath, ClipCard::kThumbnailPixels).isNull());
    EXPECT_TRUE(content(image).picture.isNull());
    image.imageFile = "../red.png";
    EXPECT_TRUE(content(image).picturePath.isEmpty());
    EXPECT_TRUE(content(image).picture.isNull());
}

TEST_F(ClipCardTest, BadgesNameTheFirstNineKeys)
{
    for (int index = 0; index < 9; ++index)
        EXPECT_EQ(ClipCard::badgeText(index), QStringLiteral("Ctrl+%1").arg(index + 1));
    EXPECT_FALSE(ClipCard::badgeText(9));
    EXPECT_FALSE(ClipCard::badgeText(120));

    ClipItem pinned = NotchFixture::clip(ClipKind::text, "p", std::nullopt, true);
    EXPECT_TRUE(content(pinned, 0).pinned);
    EXPECT_EQ(content(pinned, 0).badge, "Ctrl+1");
    EXPECT_FALSE(content(pinned, 9).badge);

    // The badge shows at rest and gives way to the buttons under the mouse.
    const QRectF card(QPointF(0, 0), ClipCard::kSize);
    const QImage rest = render(content(pinned, 0), false);
    QImage hovered(ClipCard::kSize.toSize(), QImage::Format_ARGB32_Premultiplied);
    hovered.fill(Qt::black);
    {
        QPainter painter(&hovered);
        ClipCard::paint(painter, card, content(pinned, 0), false, 1);
    }
    const QRectF button = ClipCard::actionRect(0, 3, card);
    EXPECT_NE(rest.copy(button.toRect()), hovered.copy(button.toRect()));
}

TEST_F(ClipCardTest, ButtonsPerKind)
{
    using A = ClipCard::Action;
    ClipItem unread = NotchFixture::clip(ClipKind::image, "");
    unread.ocrText.reset();
    struct Case {
        const char* what;
        ClipItem item;
        QList<A> actions;
    };
    const Case cases[] = {
        {"text", NotchFixture::clip(ClipKind::text, "t"), {A::translate, A::pin, A::remove}},
        {"link", NotchFixture::clip(ClipKind::link, "https://a.b"),
            {A::translate, A::pin, A::remove}},
        {"read image", NotchFixture::clip(ClipKind::image, "words"),
            {A::translate, A::pin, A::remove}},
        // Unlike the toast, an image whose text came out empty has nothing to translate.
        {"blank image", NotchFixture::clip(ClipKind::image, ""), {A::pin, A::remove}},
        {"unread image", unread, {A::pin, A::remove}},
        {"colour", NotchFixture::clip(ClipKind::color, "#fff"), {A::pin, A::remove}},
        {"file", NotchFixture::clip(ClipKind::file, "/tmp/x"), {A::pin, A::remove}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClipCard::actions(c.item), c.actions) << c.what;

    const ClipItem pinned = NotchFixture::clip(ClipKind::text, "t", std::nullopt, true);
    EXPECT_EQ(ClipCard::actionSymbol(A::pin, true), "pin.slash.fill");
    EXPECT_EQ(ClipCard::actionTooltip(A::pin, true), L("Bỏ ghim"));
    // The buttons sit in the top right corner, the last one 8 points from the edge.
    const QRectF card(100, 0, 168, 170);
    EXPECT_EQ(
        ClipCard::actionAt(pinned, card, ClipCard::actionRect(2, 3, card).center()), A::remove);
    EXPECT_EQ(ClipCard::actionRect(2, 3, card).right(), card.right() - 8);
    EXPECT_FALSE(ClipCard::actionAt(pinned, card, card.center()));
}

TEST_F(ClipCardTest, DraggingOutCarriesWhatTheKindNeeds)
{
    const QString png = storedImage("blue.png", Qt::blue);
    QFile existing(f.dir.filePath("doc.txt"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();

    ClipItem image = NotchFixture::clip(ClipKind::image, "");
    image.imageFile = "blue.png";
    ClipItem nameless = NotchFixture::clip(ClipKind::image, "");
    ClipItem files = NotchFixture::clip(ClipKind::file, existing.fileName());
    files.filePaths->append("/tmp/second");
    ClipItem pathless = NotchFixture::clip(ClipKind::file, "");
    pathless.filePaths = QStringList();
    struct Case {
        const char* what;
        ClipItem item;
        QList<QUrl> urls;
        bool png;
        std::optional<QString> text;
    };
    const Case cases[] = {
        {"text", NotchFixture::clip(ClipKind::text, "drag me"), {}, false, QString("drag me")},
        {"colour", NotchFixture::clip(ClipKind::color, "#123456"), {}, false, QString("#123456")},
        {"file", files, {QUrl::fromLocalFile(existing.fileName())}, false, std::nullopt},
        {"missing file", NotchFixture::clip(ClipKind::file, "/nonexistent/x"), {}, false,
            std::nullopt},
        {"file without paths", pathless, {}, false, QString()},
        {"image", image, {QUrl::fromLocalFile(png)}, true, std::nullopt},
        {"image without a file", nameless, {}, false, QString()},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QMimeData> data(ClipCard::dragData(c.item, f.clips.imagesDirectory()));
        EXPECT_EQ(data->urls(), c.urls) << c.what;
        EXPECT_EQ(data->hasFormat("image/png"), c.png) << c.what;
        EXPECT_EQ(data->hasFormat("text/plain"), c.text.has_value()) << c.what;
        if (c.text) {
            EXPECT_EQ(data->text(), *c.text) << c.what;
        }
        if (c.png) {
            QFile file(png);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(data->data("image/png"), file.readAll());
        }
    }
}

TEST_F(ClipCardTest, ASelectedCardHasTheAccentBorder)
{
    const ClipCard::Content c = content(NotchFixture::clip(ClipKind::text, "x"));
    const QColor edge(render(c, true).pixel(84, 1));
    const QColor accent = Theme::accent();
    EXPECT_LT(qAbs(edge.hue() - accent.hue()), 10);
    EXPECT_NE(QColor(render(c, false).pixel(84, 1)).hue(), accent.hue());
}

#include "ui/Symbols.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <gtest/gtest.h>

TEST(Symbols, EveryNameHasAGlyphInTheInstalledFont)
{
    ASSERT_TRUE(QFileInfo::exists(Symbols::fontPath()));
    ASSERT_TRUE(Symbols::fontAvailable());
    const QRawFont font = QRawFont::fromFont(Symbols::font(16));
    ASSERT_TRUE(font.isValid());
    EXPECT_EQ(font.familyName(), "Material Icons");
    for (const QString& name : Symbols::names()) {
        const auto glyph = Symbols::glyph(name);
        ASSERT_TRUE(glyph) << name.toStdString();
        EXPECT_TRUE(font.supportsCharacter(uint(glyph->codePoint))) << name.toStdString();
    }
}

TEST(Symbols, KnowsTheNamesTheInterfaceUses)
{
    for (const char* name : {"sparkles", "checkmark", "character.bubble", "pin", "pin.slash",
             "trash", "text.alignleft", "link", "paintpalette", "photo", "doc"}) {
        EXPECT_TRUE(Symbols::glyph(name)) << name;
    }
    EXPECT_FALSE(Symbols::glyph("no.such.symbol"));
    EXPECT_TRUE(Symbols::glyph("pin.slash")->slashed);
    EXPECT_FALSE(Symbols::glyph("pin")->slashed);
}

TEST(Symbols, DrawsTheGlyphAndNothingForAnUnknownName)
{
    const auto inkOf = [](const QString& name) {
        QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        Symbols::draw(painter, QRectF(0, 0, 40, 40), name, 24, Qt::white);
        painter.end();
        int ink = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                ink += qAlpha(image.pixel(x, y)) > 128;
        }
        return ink;
    };
    EXPECT_GT(inkOf("trash"), 40);
    EXPECT_EQ(inkOf("no.such.symbol"), 0);
    // The crossed-out pin is the pin plus its stroke.
    EXPECT_GT(inkOf("pin.slash"), inkOf("pin"));
}

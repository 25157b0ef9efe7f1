#include "imagedoc/AnnotTool.h"

#include <QStringList>
#include <gtest/gtest.h>

TEST(AnnotTool, RawNamesRoundTripAndNothingElseParses)
{
    const auto& tools = allAnnotTools();
    ASSERT_EQ(tools.size(), 16u);
    EXPECT_EQ(tools.front(), AnnotTool::select);
    EXPECT_EQ(tools.back(), AnnotTool::translation);
    for (AnnotTool tool : tools)
        EXPECT_EQ(annotToolFromRaw(rawValue(tool)), tool) << rawValue(tool).toStdString();
    EXPECT_EQ(rawValue(AnnotTool::highlighter), "highlighter");
    for (const char* bad : {"Arrow", "", "arrow ", "erasor"})
        EXPECT_FALSE(annotToolFromRaw(QString::fromLatin1(bad))) << bad;
}

TEST(AnnotTool, LettersAreUniqueAndTranslationHasNone)
{
    QStringList letters;
    for (AnnotTool tool : allAnnotTools()) {
        if (tool != AnnotTool::translation)
            letters << letter(tool);
    }
    letters.removeDuplicates();
    EXPECT_EQ(letters.size(), 15);
    EXPECT_EQ(letter(AnnotTool::counter), "n");
    EXPECT_EQ(letter(AnnotTool::translation), QString(QChar(u'\0')));
    EXPECT_EQ(letter(AnnotTool::translation).size(), 1);
}

TEST(AnnotTool, TextsAreTranslatedWhenRead)
{
    // The test process runs in English.
    EXPECT_EQ(label(AnnotTool::highlighter), "Highlighter");
    EXPECT_EQ(title(AnnotTool::picker), "Color picker (I)");
    EXPECT_EQ(hint(AnnotTool::pen), "Draw freehand.");
    EXPECT_TRUE(hint(AnnotTool::translation).isEmpty());
    EXPECT_EQ(symbol(AnnotTool::spotlight), "flashlight.on.fill");
}

TEST(AnnotTool, StyleChoicesPerTool)
{
    struct Case {
        AnnotTool tool;
        std::vector<const char*> symbols;
    };
    const Case cases[] = {
        {AnnotTool::rect, {"rectangle", "rectangle.fill"}},
        {AnnotTool::ellipse, {"rectangle", "rectangle.fill"}},
        {AnnotTool::arrow, {"arrow.up.right", "arrow.uturn.right", "arrow.left.and.right"}},
        {AnnotTool::text, {"textformat", "text.bubble.fill", "character"}},
        {AnnotTool::blur, {"square.grid.3x3.fill", "aqi.medium", "rectangle.fill"}},
        {AnnotTool::magnifier, {"2.circle", "3.circle"}},
        {AnnotTool::pen, {}},
        {AnnotTool::counter, {}},
        {AnnotTool::spotlight, {}},
    };
    for (const Case& c : cases) {
        const auto styles = styleOptions(c.tool);
        ASSERT_EQ(styles.size(), c.symbols.size()) << rawValue(c.tool).toStdString();
        for (size_t i = 0; i < styles.size(); ++i)
            EXPECT_EQ(styles[i].symbol, QString::fromLatin1(c.symbols[i]));
    }
    EXPECT_EQ(styleOptions(AnnotTool::blur)[2].label, "Black box");
    EXPECT_EQ(styleOptions(AnnotTool::text)[1].label, "Callout bubble");
}

#include "ui/TextLayout.h"

#include "core/TextCharacters.h"
#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <cmath>
#include <gtest/gtest.h>

TEST(TextLayout, LinesStackWithinTheWidthAndAWordTooLongBreaksAnywhere)
{
    const QFont font = Theme::font(12);
    const qreal width = QFontMetricsF(font).horizontalAdvance(QStringLiteral("abcdefgh"));
    QTextLayout layout(QStringLiteral("ab cd ") + QString(40, u'x'), font);
    layout.setTextOption(TextLayout::wrapOption());

    const qreal height = TextLayout::layOut(layout, width);

    ASSERT_GE(layout.lineCount(), 4); // "ab cd " and the long word over several lines
    qreal y = 0;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        EXPECT_DOUBLE_EQ(line.y(), y) << "line " << i;
        EXPECT_LE(line.naturalTextWidth(), width + 0.5) << "line " << i;
        y += line.height();
    }
    EXPECT_DOUBLE_EQ(height, y);
    EXPECT_EQ(layout.lineAt(0).textLength(), 6);
}

TEST(TextLayout, JapaneseWrapsBetweenPhrasesAtTheWidthGiven)
{
    const QFont font = Theme::font(12);
    // Every kana and kanji is one em wide: a width of so many characters and a half.
    const qreal em = QFontMetricsF(font).horizontalAdvance(QStringLiteral("あ"));
    struct Row {
        const char* text;
        qreal characters;
        const char* lines; // as a reader would break them, " / " between lines
    };
    const Row rows[] = {
        // "再起動" is one word: the line that could hold its first kanji leaves it whole.
        {"変更を反映するには再起動してください", 10.5, "変更を反映するには / 再起動してください"},
        // A run of hiragana breaks after a particle.
        {"これはわたしのほんです", 7.5, "これはわたしの / ほんです"},
        {"タイムラインの上でドラッグします", 10.5, "タイムラインの上で / ドラッグします"},
    };
    for (const Row& row : rows) {
        const QString shown
            = TextLayout::elidedLines(QString::fromUtf8(row.text), font, row.characters * em, 10);
        QString lines = shown;
        lines.remove(QChar(TextCharacters::wordJoiner)).replace(u'\n', QStringLiteral(" / "));
        EXPECT_EQ(lines, QString::fromUtf8(row.lines)) << row.text;
    }
}

TEST(TextLayout, StopsAfterTheLineThatSaysSo)
{
    const QFont font = Theme::font(12);
    QTextLayout layout(QStringLiteral("one two three four five six"), font);
    layout.setTextOption(TextLayout::wrapOption());
    const qreal width = QFontMetricsF(font).horizontalAdvance(QStringLiteral("three "));

    int seen = 0;
    const qreal height = TextLayout::layOut(layout, width, [&](QTextLine&) { return ++seen < 2; });

    EXPECT_EQ(seen, 2);
    EXPECT_EQ(layout.lineCount(), 2);
    EXPECT_DOUBLE_EQ(height, layout.lineAt(0).height() + layout.lineAt(1).height());
}

TEST(TextLayout, ElidedLinesCutOnlyTheLastLineWithAnEllipsis)
{
    const QFont font = Theme::font(12);
    const QFontMetricsF metrics(font);
    const qreal width = metrics.horizontalAdvance(QStringLiteral("Bildschirmteil zu"));
    const QString text = QStringLiteral("Zieh einen Rahmen um den Bildschirmteil zu dem Text");
    const QStringList two = TextLayout::elidedLines(text, font, width, 2).split(u'\n');
    ASSERT_EQ(two.size(), 2);
    EXPECT_FALSE(two[0].endsWith(u'…'));
    EXPECT_TRUE(two[1].endsWith(u'…'));
    for (const QString& line : two)
        EXPECT_LE(metrics.horizontalAdvance(line), width + 0.5) << line.toStdString();
    // Words are never cut where the text fits.
    EXPECT_EQ(TextLayout::elidedLines(QStringLiteral("ab cd"), font, width, 2), "ab cd");
    EXPECT_EQ(TextLayout::elidedLines(text, font, 10'000, 1), text);
}

namespace
{
// The narrowest width found the plain way: a bisection over every width from 0 to the
// whole text's, laying out the text afresh at each step.
int narrowestByBisection(
    const QString& shown, const QFont& font, int lines, const QTextOption& option)
{
    const QString text = TextCharacters::keepWordsWhole(shown);
    const auto fits = [&](int width) {
        QTextLayout layout(text, font);
        layout.setTextOption(option);
        bool narrowEnough = true;
        TextLayout::layOut(layout, width, [&](QTextLine& line) {
            narrowEnough = narrowEnough && line.naturalTextWidth() <= width;
            return narrowEnough;
        });
        return narrowEnough && layout.lineCount() <= lines;
    };
    int low = 0;
    int high = int(std::ceil(QFontMetricsF(font).horizontalAdvance(text))) + 1;
    while (low < high) {
        const int middle = (low + high) / 2;
        if (fits(middle))
            high = middle;
        else
            low = middle + 1;
    }
    return high;
}
} // namespace

TEST(TextLayout, NarrowestWidthIsTheOneAPlainSearchFinds)
{
    const QFont font = Theme::font(9.5);
    QTextOption wordWrap;
    wordWrap.setWrapMode(QTextOption::WordWrap);
    const QTextOption options[] = {wordWrap, TextLayout::wrapOption()};
    const QString texts[] = {
        QStringLiteral("Zieh einen Rahmen um den Bildschirmteil, den du aufnehmen willst"),
        QStringLiteral("Bildschirmaufnahmeeinstellungen und Tastenkombinationsübersicht"),
        // One long word among short ones: the widest word, not the length, sets the width.
        QStringLiteral("a Donaudampfschifffahrtsgesellschaftskapitän b c"),
        QStringLiteral("Chụp một vùng trên màn hình rồi chỉnh sửa"),
        QStringLiteral("画面の一部を選択してパスワードマネージャにコピーします"),
        QStringLiteral("Bildschirmaufnahme"),
        QString(),
        // A soft hyphen draws a hyphen where a line ends, and a tab is as wide as where it stands
        // says: lines come out wider than where the words stand on one line.
        QStringLiteral("Bildschirm\u00ADaufnahme\u00ADeinstellungen Tasten\u00ADkombination"),
        QStringLiteral("Aufnahme\tStopp\tPause\tWeiter"),
    };
    for (const QTextOption& option : options) {
        for (const QString& text : texts) {
            for (int lines = 0; lines <= 3; ++lines) {
                const int width = TextLayout::narrowestWidth(text, font, lines, option);
                EXPECT_EQ(width, narrowestByBisection(text, font, std::max(lines, 1), option))
                    << text.toStdString() << ", " << lines << " lines, wrap mode "
                    << option.wrapMode();
            }
        }
    }
}

#include "core/TextCharacters.h"

#include <gtest/gtest.h>

namespace
{
// `text` with "|" where a word joiner stands.
QString marked(const QString& text)
{
    QString out = text;
    return out.replace(QChar(TextCharacters::wordJoiner), u'|');
}

// `text` made ready for wrapping, with " / " at each place a line may break between two
// letters: the phrases a reader sees.
QString phrases(const QString& text)
{
    const QString joined = TextCharacters::keepWordsWhole(text);
    QString out;
    for (qsizetype i = 0; i < joined.size(); ++i) {
        const QChar c = joined.at(i);
        if (c == QChar(TextCharacters::wordJoiner))
            continue;
        if (!out.isEmpty() && joined.at(i - 1) != QChar(TextCharacters::wordJoiner)
            && out.back().isLetterOrNumber() && c.isLetterOrNumber() && !c.isLowSurrogate()
            && c.category() != QChar::Mark_NonSpacing)
            out += QStringLiteral(" / ");
        out += c;
    }
    return out;
}
} // namespace

TEST(TextCharacters, JapaneseBreaksBetweenPhrasesOnly)
{
    // The phrases as a Japanese reader splits each sentence: a compound of kanji and
    // katakana words stays whole, and its hiragana go with it up to the particle.
    const char* const rows[] = {
        "言語モデルサーバーに / 接続できません",
        "タイムラインの / 上で / ドラッグします",
        "変更を / 反映するには / 再起動して / ください",
        "ファイルを / 保存しました",
        // A run of hiragana breaks after its particles, never inside a word.
        "これは / わたしの / ほんです",
    };
    for (const char* row : rows) {
        const QString expected = QString::fromUtf8(row);
        const QString text = QString(expected).remove(QStringLiteral(" / "));
        EXPECT_EQ(phrases(text), expected) << row;
    }
}

TEST(TextCharacters, KeepWordsWholeJoinsTheCharactersOfJapaneseAndChineseWords)
{
    struct Case {
        const char* text;
        const char* joined;
    };
    const Case cases[] = {
        {"パスワード", "パ|ス|ワ|ー|ド"},
        {"キャプチャ", "キ|ャ|プ|チ|ャ"},
        // Joined within each word, free between them.
        {"パスワードマネージャ", "パ|ス|ワ|ー|ド|マ|ネ|ー|ジ|ャ"},
        {"Bereich aufnehmen", "Bereich aufnehmen"},
        {"Chụp ảnh", "Chụp ảnh"},
        {"", ""},
        // The one Japanese word at the very end of the text.
        {"Bereich 画面", "Bereich 画|面"},
        // Prolonged sound marks are kana to the word breaker, not to the script tables.
        {"ーー", "ー|ー"},
        // A joiner left between Latin letters is taken out.
        {"ab\u2060cd ef", "abcd ef"},
        // Japanese keeps a word with the hiragana after it, and kanji and katakana words
        // side by side; a line may break after the hiragana.
        {"翻訳できます", "翻|訳|で|き|ま|す"},
        {"Sを押す", "S|を押|す"},
        {"ピン留め", "ピ|ン|留|め"},
        {"範囲をキャプチャ", "範|囲|をキ|ャ|プ|チ|ャ"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(marked(TextCharacters::keepWordsWhole(QString::fromUtf8(c.text))),
            QString::fromUtf8(c.joined))
            << c.text;
    }
    // Chinese has no phrases: its words stand free, but the last line of a text never holds
    // fewer than three characters, before a full stop or not.
    for (const char* text : {"文字存入剪贴板", "文字存入剪贴板。", "按一下即可貼上"}) {
        const QString joined = marked(TextCharacters::keepWordsWhole(QString::fromUtf8(text)));
        EXPECT_TRUE(joined.startsWith(QStringLiteral("文|字存")) || joined.startsWith(u'按'))
            << joined.toStdString();
        QString end = joined;
        end.remove(u'。');
        EXPECT_EQ(end.right(5).count(u'|'), 2) << joined.toStdString();
    }
    // A line may still break between two words of a sentence.
    const QString sentence = TextCharacters::keepWordsWhole(QStringLiteral("文字を表示します"));
    EXPECT_TRUE(marked(sentence).contains(QStringLiteral("字を"))
        || marked(sentence).contains(QStringLiteral("を表")))
        << marked(sentence).toStdString();
    // Through twice, the same text.
    EXPECT_EQ(TextCharacters::keepWordsWhole(sentence), sentence);
}

TEST(TextCharacters, WordBoundariesFindJapaneseWords)
{
    const QString text = QStringLiteral("機密性の高い内容を無視 (パスワード)");
    const QList<qsizetype> boundaries = TextCharacters::wordBoundaries(text);
    EXPECT_EQ(boundaries.first(), 0);
    EXPECT_EQ(boundaries.last(), text.size());
    const qsizetype password = text.indexOf(QStringLiteral("パスワード"));
    EXPECT_TRUE(boundaries.contains(password));
    EXPECT_TRUE(boundaries.contains(password + 5));
    for (qsizetype inside = password + 1; inside < password + 5; ++inside)
        EXPECT_FALSE(boundaries.contains(inside)) << inside;
}

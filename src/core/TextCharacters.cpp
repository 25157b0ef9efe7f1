#include "core/TextCharacters.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <memory>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>

namespace
{

// Walks the words of `text`; `onWord(start, end, status)` sees each piece between two
// boundaries with the rule status ICU gives it (kana and ideographic words have their own).
template <typename OnWord> bool forEachWord(const QString& text, OnWord onWord)
{
    UErrorCode status = U_ZERO_ERROR;
    // The Japanese dictionary also splits Chinese; other scripts follow their spaces.
    std::unique_ptr<icu::BreakIterator> words(
        icu::BreakIterator::createWordInstance(icu::Locale::getJapanese(), status));
    if (U_FAILURE(status) || !words)
        return false;
    words->setText(
        icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size())));
    int32_t start = words->first();
    for (int32_t end = words->next(); end != icu::BreakIterator::DONE; end = words->next()) {
        onWord(qsizetype(start), qsizetype(end), words->getRuleStatus());
        start = end;
    }
    return true;
}

// The characters a kana or ideographic word is made of: every rule that gives a word
// that status, and the dictionary that splits such runs, needs a Han, kana or
// ideographic character. The word joiner is one of them too, as it is taken out again.
struct JapaneseAndChineseCharacters {
    icu::UnicodeSet set;
    JapaneseAndChineseCharacters()
    {
        UErrorCode status = U_ZERO_ERROR;
        set.applyPattern(
            icu::UnicodeString(
                u"[[:Han:][:Hiragana:][:Katakana:][:Word_Break=Katakana:][:Ideographic:]]"),
            status);
        if (U_FAILURE(status))
            set.clear().complement(); // every text takes the long way
        set.add(UChar32(TextCharacters::wordJoiner));
        set.freeze();
    }
};

bool mayHoldJapaneseOrChineseWords(const QString& text)
{
    static const JapaneseAndChineseCharacters characters;
    const auto length = int32_t(text.size());
    return characters.set.span(
               reinterpret_cast<const UChar*>(text.utf16()), length, USET_SPAN_NOT_CONTAINED)
        < length;
}

bool joinsToPrevious(char32_t c)
{
    const auto category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
        || category == QChar::Mark_Enclosing || c == TextCharacters::wordJoiner;
}

// The script of a Japanese letter, the prolonged sound mark counted as katakana.
QChar::Script japaneseScript(char32_t c)
{
    return c == u'\u30FC' ? QChar::Script_Katakana : QChar::script(c);
}

bool holdsKana(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        const QChar::Script script = japaneseScript(c.unicode());
        return script == QChar::Script_Hiragana || script == QChar::Script_Katakana;
    });
}

// The character of `text` that ends just before `at`.
char32_t characterBefore(const QString& text, qsizetype at)
{
    if (at >= 2 && text.at(at - 1).isLowSurrogate() && text.at(at - 2).isHighSurrogate())
        return QChar::surrogateToUcs4(text.at(at - 2), text.at(at - 1));
    return text.at(at - 1).unicode();
}

// The character of `text` that starts at `at`.
char32_t characterAt(const QString& text, qsizetype at)
{
    if (at + 1 < text.size() && text.at(at).isHighSurrogate() && text.at(at + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(text.at(at), text.at(at + 1));
    return text.at(at).unicode();
}

// The particles that close a Japanese phrase: a line may break after them even where
// hiragana follows ("これは|とても").
bool isParticle(QStringView word)
{
    static const QStringList particles
        = {QStringLiteral("は"), QStringLiteral("が"), QStringLiteral("を"), QStringLiteral("に"),
            QStringLiteral("で"), QStringLiteral("と"), QStringLiteral("も"), QStringLiteral("の"),
            QStringLiteral("へ"), QStringLiteral("や"), QStringLiteral("か"), QStringLiteral("て"),
            QStringLiteral("ば"), QStringLiteral("から"), QStringLiteral("まで"),
            QStringLiteral("より"), QStringLiteral("など"), QStringLiteral("ので"),
            QStringLiteral("のに"), QStringLiteral("けど"), QStringLiteral("ては"),
            QStringLiteral("には"), QStringLiteral("では"), QStringLiteral("とは"),
            QStringLiteral("にも"), QStringLiteral("でも"), QStringLiteral("ても"),
            QStringLiteral("へは"), QStringLiteral("ながら"), QStringLiteral("たら")};
    return particles.contains(word);
}

// Whether a Japanese line may not break between two words the dictionary found, `before`
// ending `previousWord` and `after` starting the next. Japanese breaks between phrases: a
// phrase is a run of words written in kanji or katakana (a compound: "再起動",
// "タイムライン", "ピン留め") or one in Latin letters, with the hiragana that follow it up
// to its particle ("編集|できます", "Sを|押す"). So a line never starts with hiragana
// after a letter unless a particle ended the phrase before it (two particles side by side,
// "に|は", are one), and never inside a compound.
bool joinsJapanesePhrase(
    char32_t before, char32_t after, QStringView previousWord, QStringView word)
{
    if (!QChar::isLetterOrNumber(before) || !QChar::isLetterOrNumber(after))
        return false;
    const QChar::Script first = japaneseScript(before);
    const QChar::Script second = japaneseScript(after);
    if (second == QChar::Script_Hiragana)
        return first != QChar::Script_Hiragana || !isParticle(previousWord) || isParticle(word);
    const auto kanjiOrKatakana
        = [](QChar::Script s) { return s == QChar::Script_Han || s == QChar::Script_Katakana; };
    return kanjiOrKatakana(first) && kanjiOrKatakana(second);
}

} // namespace

namespace TextCharacters
{

int count(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int n = 0;
    while (finder.toNextBoundary() > 0)
        ++n;
    return n;
}

QString markedName(const QString& name)
{
    return QChar(nameStart) + withoutNameMarks(name) + QChar(nameEnd);
}

namespace
{
// Calls `each` with the start and length of every marked name in `text`, marks excluded.
template <typename Each> void forEachName(const QString& text, Each each)
{
    for (qsizetype from = 0;;) {
        const qsizetype start = text.indexOf(QChar(nameStart), from);
        const qsizetype end = start < 0 ? -1 : text.indexOf(QChar(nameEnd), start + 1);
        if (end < 0)
            return;
        each(start + 1, end - start - 1);
        from = end + 1;
    }
}
} // namespace

QString withNamesShortened(const QString& text, int n)
{
    QString shortened;
    qsizetype copied = 0;
    forEachName(text, [&](qsizetype start, qsizetype length) {
        const QString name = text.mid(start, length);
        shortened += text.mid(copied, start - copied);
        const int chars = count(name);
        if (chars <= n) {
            shortened += name;
        } else {
            // The end of a file's name (its number, its extension) tells it apart as much
            // as its start.
            const int tail = std::max(0, n - 1) / 2;
            const int head = std::max(0, n - 1 - tail);
            const QString last = name.mid(first(name, chars - tail).size());
            shortened += first(name, head) + QChar(0x2026) + last;
        }
        copied = start + length;
    });
    return shortened + text.mid(copied);
}

int longestName(const QString& text)
{
    int longest = 0;
    forEachName(text, [&](qsizetype start, qsizetype length) {
        longest = std::max(longest, count(text.mid(start, length)));
    });
    return longest;
}

QString withoutNameMarks(const QString& text)
{
    QString plain = text;
    plain.remove(QChar(nameStart));
    plain.remove(QChar(nameEnd));
    return plain;
}

QString first(const QString& text, int n)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int i = 0; i < n; ++i) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            return text;
        end = next;
    }
    return text.left(end);
}

QList<qsizetype> wordBoundaries(const QString& text)
{
    QList<qsizetype> boundaries{0};
    forEachWord(text, [&](qsizetype, qsizetype end, int32_t) { boundaries.append(end); });
    return boundaries;
}

QString keepWordsWhole(const QString& text)
{
    // Most texts are in other scripts: no dictionary to run over them.
    if (!mayHoldJapaneseOrChineseWords(text))
        return text;
    QString plain = text;
    plain.remove(QChar(wordJoiner));
    QString joined;
    joined.reserve(plain.size() + plain.size() / 2);
    const bool japanese = holdsKana(plain);
    qsizetype previousStart = 0;
    // The words written in ideographs at the end of the text, side by side, and where each
    // starts in `joined`: in Chinese the last line never holds fewer than three characters
    // ("剪贴板", "即可贴上"), so the closing words stay together until they have that many.
    // Japanese ends its lines at phrases instead.
    struct TailWord {
        qsizetype start;
        qsizetype end;
        qsizetype inJoined;
    };
    QList<TailWord> tail;
    const bool split = forEachWord(plain, [&](qsizetype start, qsizetype end, int32_t status) {
        const bool cjkWord = status >= UBRK_WORD_KANA && status < UBRK_WORD_IDEO_LIMIT;
        if (cjkWord) {
            if (!tail.isEmpty() && tail.last().end != start)
                tail.clear();
            tail.append({start, end, joined.size()});
        } else if (status != UBRK_WORD_NONE) {
            tail.clear();
        }
        if (japanese && start > 0
            && joinsJapanesePhrase(characterBefore(plain, start), characterAt(plain, start),
                QStringView(plain).sliced(previousStart, start - previousStart),
                QStringView(plain).sliced(start, end - start)))
            joined.append(QChar(wordJoiner));
        previousStart = start;
        for (qsizetype i = start; i < end;) {
            char32_t c = plain.at(i).unicode();
            qsizetype size = 1;
            if (plain.at(i).isHighSurrogate() && i + 1 < end && plain.at(i + 1).isLowSurrogate()) {
                c = QChar::surrogateToUcs4(plain.at(i), plain.at(i + 1));
                size = 2;
            }
            if (cjkWord && i > start && !joinsToPrevious(c))
                joined.append(QChar(wordJoiner));
            joined.append(QStringView(plain).sliced(i, size));
            i += size;
        }
    });
    if (!split)
        return text;
    const auto characters = [&plain](const TailWord& word) {
        return QStringView(plain).sliced(word.start, word.end - word.start).toUcs4().size();
    };
    if (!japanese && !tail.isEmpty()) {
        qsizetype held = characters(tail.last());
        // From the end backwards, so that a joiner put in moves none still to come.
        for (qsizetype i = tail.size() - 1; i > 0 && held < 3; --i) {
            const qsizetype at = tail[i].inJoined;
            if (at > 0 && joined.at(at - 1) != QChar(wordJoiner))
                joined.insert(at, QChar(wordJoiner));
            held += characters(tail[i - 1]);
        }
    }
    return joined;
}

} // namespace TextCharacters

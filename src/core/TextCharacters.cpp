#include "core/TextCharacters.h"

#include <QTextBoundaryFinder>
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
    const bool split = forEachWord(plain, [&](qsizetype start, qsizetype end, int32_t status) {
        const bool cjkWord = status >= UBRK_WORD_KANA && status < UBRK_WORD_IDEO_LIMIT;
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
    return split ? joined : text;
}

} // namespace TextCharacters

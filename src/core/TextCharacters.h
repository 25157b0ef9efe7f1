#pragma once

#include <QList>
#include <QString>

// Lengths as people count them: one character per grapheme cluster, so an emoji or a
// letter with combining marks counts once.
namespace TextCharacters
{
int count(const QString& text);
// The text up to its `n`-th character; the whole text when it is shorter.
QString first(const QString& text, int n);

// The word joiner: no line breaks on either side of it, and it is never drawn.
inline constexpr char16_t wordJoiner = u'\u2060';

// A name set into a sentence (the file a refusal is about) is marked off by the first-strong
// and pop isolates: a view short of room shortens the name, never the words around it, and
// a name in another writing direction keeps its own order.
inline constexpr char16_t nameStart = u'\u2068';
inline constexpr char16_t nameEnd = u'\u2069';
QString markedName(const QString& name);
// `text` with every marked name longer than `n` characters cut to its first and last
// characters, `n` in all, around an ellipsis; the marks stay.
QString withNamesShortened(const QString& text, int n);
// The most characters a marked name in `text` has; 0 without one.
int longestName(const QString& text);
// `text` without the marks of its names.
QString withoutNameMarks(const QString& text);

// The positions in `text` where a word begins or ends, its start and end included.
// Japanese and Chinese words are found with a dictionary, where a plain line breaker
// sees a boundary after every character.
QList<qsizetype> wordBoundaries(const QString& text);

// `text` with a word joiner between the characters of each Japanese or Chinese word, so
// that a wrapped line breaks between words only ("パスワード" stays whole); a Japanese
// text also keeps each phrase whole: a compound of kanji and katakana words
// with the hiragana after it up to its particle ("再起動できます", "これは|とても");
// texts in other scripts come back unchanged. Joiners already in `text` are kept where
// they belong, so the result may go through again.
QString keepWordsWhole(const QString& text);
} // namespace TextCharacters

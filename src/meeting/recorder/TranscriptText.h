#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

// The words of a transcript text for comparing texts word by word: lower-cased, split at
// every character that is not a letter, mark or digit; repeats kept, nothing else removed.
QStringList meetingTokens(const QString& text);
// Adds the words to `set`; repeats collapse.
void addTokens(const QStringList& tokens, QSet<QString>& set);

// Two pieces of a turn's text joined: directly where either side of the joint is CJK,
// kana, Hangul or a full-width form (scripts written without spaces), else with one
// blank. An empty side gives the other unchanged.
QString joinTranscriptText(const QString& first, const QString& second);

#include "meeting/recorder/TranscriptText.h"

namespace
{
// Letters, marks and digits of any script.
bool isWordCharacter(char32_t c)
{
    return QChar::isLetterOrNumber(c) || QChar::isMark(c);
}

bool joinsWithoutBlank(char32_t c)
{
    return (c >= 0x3000 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF)
        || (c >= 0xFF00 && c <= 0xFFEF);
}
} // namespace

QStringList meetingTokens(const QString& text)
{
    QStringList words;
    QList<char32_t> word;
    const auto flush = [&] {
        if (!word.isEmpty())
            words.append(QString::fromUcs4(word.constData(), word.size()));
        word.clear();
    };
    for (const char32_t c : text.toLower().toUcs4()) {
        if (isWordCharacter(c))
            word.append(c);
        else
            flush();
    }
    flush();
    return words;
}

void addTokens(const QStringList& tokens, QSet<QString>& set)
{
    for (const QString& token : tokens)
        set.insert(token);
}

QString joinTranscriptText(const QString& first, const QString& second)
{
    if (first.isEmpty())
        return second;
    if (second.isEmpty())
        return first;
    const char32_t last = first.toUcs4().constLast();
    const char32_t next = second.toUcs4().constFirst();
    if (joinsWithoutBlank(last) || joinsWithoutBlank(next))
        return first + second;
    return first + u' ' + second;
}

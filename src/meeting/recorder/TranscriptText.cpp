#include "meeting/recorder/TranscriptText.h"

namespace
{
bool isWordCharacter(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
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

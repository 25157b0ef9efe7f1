#pragma once

#include "core/AppLanguage.h"

#include <QHash>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <concepts>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>

using TextTable = QHash<QString, QString>;

// The interface texts of one process: the current language's table and, when it
// misses, the English one. Vietnamese texts are the keys themselves.
class TextTables
{
public:
    // Reads one piece of a table by its name; the default reads the built-in resources.
    using PieceLoader = std::function<TextTable(const QString& pieceName)>;

    explicit TextTables(AppLanguage language, PieceLoader loader = builtInPiece);
    static TextTables& shared();

    AppLanguage language() const { return language_; }
    QString lookup(const QString& key) const;
    // The Vietnamese text of a key. One Vietnamese word may need two translations (a noun
    // on one control, a verb on another): the key of the second names its sense after a
    // "|" ("Kết thúc|thời điểm"), which the Vietnamese text leaves out.
    static QString shownKey(const QString& key);

    // The pieces a language's table is merged from, in merge order.
    static QStringList pieceNames(AppLanguage language);
    // Earlier pieces win where two share a key.
    static TextTable merge(const QList<TextTable>& pieces);
    static TextTable builtInPiece(const QString& pieceName);

private:
    const TextTable& english() const;

    AppLanguage language_;
    PieceLoader loader_;
    TextTable active_;
    mutable std::once_flag englishOnce_;
    mutable TextTable english_;
};

// Two sentences of interface text one after the other: a space between them, except after
// a full stop written full-width ("。", "！"), which holds its own space (Japanese, Chinese).
QString joinedSentences(const QString& first, const QString& second);

// Replaces each "%@" in turn, from the start of the text, by the next argument.
QString substitutePlaceholders(QString text, const QStringList& arguments);

namespace textlookup_detail
{
inline QString toText(const QString& s)
{
    return s;
}
inline QString toText(QStringView s)
{
    return s.toString();
}
inline QString toText(const char* s)
{
    return QString::fromUtf8(s);
}
inline QString toText(QChar c)
{
    return QString(c);
}
inline QString toText(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}
template <std::integral T>
requires(!std::same_as<T, bool> && !std::same_as<T, char>) QString toText(T n)
{
    return QString::number(n);
}
template <std::floating_point T> QString toText(T n)
{
    return QString::number(double(n), 'g', QLocale::FloatingPointShortest);
}
} // namespace textlookup_detail

// The text shown for a Vietnamese source text, with its arguments filled in.
template <typename... Args> QString L(const QString& key, const Args&... args)
{
    QString text = TextTables::shared().lookup(key);
    if constexpr (sizeof...(Args) == 0)
        return text;
    else
        return substitutePlaceholders(std::move(text), {textlookup_detail::toText(args)...});
}

template <typename... Args> QString L(const char* key, const Args&... args)
{
    return L(QString::fromUtf8(key), args...);
}

// Restarts the program so that a new interface language takes effect: the event loop
// ends, and once everything is saved the same executable is started again.
void relaunchApp();
// Whether relaunchApp() was asked for; runApplication() starts the new process.
bool relaunchRequested();

#include "core/TextLookup.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <atomic>

TextTables::TextTables(AppLanguage language, PieceLoader loader)
    : language_(language)
    , loader_(std::move(loader))
{
    if (language_ == AppLanguage::vi)
        return;
    QList<TextTable> pieces;
    for (const QString& name : pieceNames(language_))
        pieces.append(loader_(name));
    active_ = merge(pieces);
}

// Process-wide rather than owned by the services object: the tables are plain data of the
// language chosen once per process, read by L() everywhere (helper modes and tests too),
// with no Qt object, thread or file handle that could outlive the application.
TextTables& TextTables::shared()
{
    static TextTables tables(AppLanguage::current());
    return tables;
}

QStringList TextTables::pieceNames(AppLanguage language)
{
    if (language == AppLanguage::vi)
        return {};
    if (language == AppLanguage::en)
        return {QStringLiteral("en"), QStringLiteral("en-late")};
    return {language.rawValue()};
}

TextTable TextTables::merge(const QList<TextTable>& pieces)
{
    qsizetype total = 0;
    for (const TextTable& p : pieces)
        total += p.size();
    TextTable table;
    table.reserve(total);
    for (const TextTable& piece : pieces) {
        for (auto it = piece.cbegin(); it != piece.cend(); ++it) {
            if (!table.contains(it.key()))
                table.insert(it.key(), it.value());
        }
    }
    return table;
}

TextTable TextTables::builtInPiece(const QString& pieceName)
{
    QFile file(QStringLiteral(":/i18n/%1.json").arg(pieceName));
    TextTable table;
    if (!file.open(QIODevice::ReadOnly))
        return table;
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    table.reserve(object.size());
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        table.insert(it.key(), it.value().toString());
    return table;
}

const TextTable& TextTables::english() const
{
    std::call_once(englishOnce_, [this] {
        if (language_ == AppLanguage::en) {
            english_ = active_;
            return;
        }
        QList<TextTable> pieces;
        for (const QString& name : pieceNames(AppLanguage::en))
            pieces.append(loader_(name));
        english_ = merge(pieces);
    });
    return english_;
}

QString TextTables::lookup(const QString& key) const
{
    if (auto it = active_.constFind(key); it != active_.cend())
        return *it;
    if (language_ == AppLanguage::vi)
        return shownKey(key);
    const TextTable& en = english();
    if (auto it = en.constFind(key); it != en.cend())
        return *it;
    return shownKey(key);
}

QString TextTables::shownKey(const QString& key)
{
    const qsizetype mark = key.indexOf(u'|');
    return mark < 0 ? key : key.left(mark);
}

QString joinedSentences(const QString& first, const QString& second)
{
    if (first.isEmpty() || second.isEmpty())
        return first + second;
    const char16_t last = first.back().unicode();
    // The ideographic full stop and comma, and the full-width forms ("！", "？", "）").
    const bool fullWidth
        = last == u'\u3002' || last == u'\u3001' || (last >= 0xFF01 && last <= 0xFF60);
    return fullWidth ? first + second : first + u' ' + second;
}

QString substitutePlaceholders(QString text, const QStringList& arguments)
{
    static const QString placeholder = QStringLiteral("%@");
    for (const QString& argument : arguments) {
        const qsizetype at = text.indexOf(placeholder);
        if (at < 0)
            break;
        text.replace(at, placeholder.size(), argument);
    }
    return text;
}

namespace
{
std::atomic_bool gRelaunch{false};
}

void relaunchApp()
{
    gRelaunch = true;
    QCoreApplication::quit();
}

bool relaunchRequested()
{
    return gRelaunch;
}

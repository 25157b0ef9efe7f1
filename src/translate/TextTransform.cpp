#include "translate/TextTransform.h"

#include "core/CaseMapping.h"
#include "core/TextLookup.h"
#include "translate/PrettyJson.h"

#include <QCollator>
#include <QCryptographicHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QUrl>
#include <algorithm>
#include <utility>

namespace
{

using Result = std::optional<QString>;

bool isLineBreak(char16_t c)
{
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Every break character ends a line, so "\r\n" gives an empty line between the two.
QStringList lines(const QString& text)
{
    QStringList out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isLineBreak(text[i].unicode())) {
            out.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    out.append(text.mid(start));
    return out;
}

// Letters, marks and digits of any script make up words; everything else separates them.
QStringList words(const QString& text)
{
    QStringList out;
    QString word;
    for (char32_t c : text.toUcs4()) {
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
            word += QString::fromUcs4(&c, 1);
            break;
        default:
            if (!word.isEmpty())
                out.append(std::exchange(word, QString()));
        }
    }
    if (!word.isEmpty())
        out.append(word);
    return out;
}

// "đ" has no decomposition, so it is replaced by hand before the accents are dropped.
QString replaceDStroke(QString text)
{
    return text.replace(u'đ', u'd').replace(u'Đ', u'D');
}

QString foldDiacritics(const QString& text)
{
    QString decomposed = text.normalized(QString::NormalizationForm_D);
    decomposed.removeIf([](QChar c) { return c.category() == QChar::Mark_NonSpacing; });
    return decomposed.normalized(QString::NormalizationForm_C);
}

Result strictUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8,
        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString sentenceCase(const QString& text)
{
    QString lower = lowerCased(text);
    if (lower.isEmpty())
        return lower;
    // Upper-casing one character may give two ("ß" → "SS").
    const qsizetype first = lower[0].isHighSurrogate() && lower.size() > 1 ? 2 : 1;
    return upperCased(lower.first(first)) + lower.mid(first);
}

QString normalizeSpaces(const QString& text)
{
    QStringList out;
    for (const QString& line : lines(text))
        out.append(
            line.split(QRegularExpression(QStringLiteral("[ \t]")), Qt::SkipEmptyParts).join(u' '));
    return out.join(u'\n').trimmed();
}

QString joinLines(const QString& text)
{
    QStringList out;
    for (const QString& line : lines(text)) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            out.append(trimmed);
    }
    return out.join(u' ');
}

QString sortLines(const QString& text)
{
    // Without a real locale Qt would compare code units; a file browser's order
    // ("item2" before "item10") is what people expect from this tool.
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English);
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    QStringList list = lines(text);
    std::stable_sort(list.begin(), list.end(),
        [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    return list.join(u'\n');
}

QString removeDuplicateLines(const QString& text)
{
    QStringList out;
    QSet<QString> seen;
    for (const QString& line : lines(text)) {
        if (!seen.contains(line)) {
            seen.insert(line);
            out.append(line);
        }
    }
    return out.join(u'\n');
}

QString slug(const QString& text)
{
    return words(lowerCased(foldDiacritics(caseFolded(replaceDStroke(text))))).join(u'-');
}

QString camelCase(const QString& text)
{
    const QStringList list = words(text);
    if (list.isEmpty())
        return text;
    QString out = lowerCased(list.first());
    for (qsizetype i = 1; i < list.size(); ++i)
        out += capitalizedWords(list[i]);
    return out;
}

QString snakeCase(const QString& text)
{
    QStringList list = words(text);
    for (QString& w : list)
        w = lowerCased(w);
    return list.join(u'_');
}

bool isBase64Alphabet(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+'
        || c == '/';
}

// Standard alphabet, padding required, nothing else inside.
Result decodeBase64(const QString& text)
{
    const QByteArray data = text.trimmed().toLatin1();
    if (data.size() % 4 != 0 || text.trimmed().size() != data.size())
        return std::nullopt;
    const qsizetype padding = data.endsWith("==") ? 2 : data.endsWith('=') ? 1 : 0;
    for (qsizetype i = 0; i < data.size() - padding; ++i) {
        if (!isBase64Alphabet(data[i]))
            return std::nullopt;
    }
    const auto decoded
        = QByteArray::fromBase64Encoding(data, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return strictUtf8(*decoded);
}

Result percentDecode(const QString& text)
{
    const QByteArray encoded = text.toUtf8();
    QByteArray bytes;
    bytes.reserve(encoded.size());
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        if (encoded[i] != '%') {
            bytes += encoded[i];
            continue;
        }
        if (i + 2 >= encoded.size() || !isxdigit(uchar(encoded[i + 1]))
            || !isxdigit(uchar(encoded[i + 2])))
            return std::nullopt;
        bytes += char(QByteArray(encoded.constData() + i + 1, 2).toInt(nullptr, 16));
        i += 2;
    }
    return strictUtf8(bytes);
}

QString digest(const QString& text, QCryptographicHash::Algorithm algorithm)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), algorithm).toHex());
}

template <typename F> std::function<Result(const QString&)> always(F f)
{
    return [f](const QString& text) -> Result { return f(text); };
}

} // namespace

const QList<TextTransform>& TextTransform::all()
{
    static const QList<TextTransform> list = {
        {QStringLiteral("upper"), L("CHỮ HOA"), always(upperCased)},
        {QStringLiteral("lower"), L("chữ thường"), always(lowerCased)},
        {QStringLiteral("title"), L("Viết Hoa Mỗi Từ"), always(capitalizedWords)},
        {QStringLiteral("sentence"), L("Viết hoa đầu câu"), always(sentenceCase)},
        {QStringLiteral("ws"), L("Chuẩn hóa khoảng trắng"), always(normalizeSpaces)},
        {QStringLiteral("join"), L("Xoá ngắt dòng"), always(joinLines)},
        {QStringLiteral("sort"), L("Sắp xếp dòng"), always(sortLines)},
        {QStringLiteral("dedupe"), L("Xoá dòng trùng lặp"), always(removeDuplicateLines)},
        {QStringLiteral("nodiacritics"), L("Bỏ dấu tiếng Việt"),
            always([](const QString& t) { return foldDiacritics(replaceDStroke(t)); })},
        {QStringLiteral("slug"), QStringLiteral("slug-url"), always(slug)},
        {QStringLiteral("camel"), QStringLiteral("camelCase"), always(camelCase)},
        {QStringLiteral("snake"), QStringLiteral("snake_case"), always(snakeCase)},
        {QStringLiteral("json"), L("Định dạng JSON"), prettyJson},
        {QStringLiteral("b64e"), L("Mã hóa Base64"),
            always([](const QString& t) { return QString::fromLatin1(t.toUtf8().toBase64()); })},
        {QStringLiteral("b64d"), L("Giải mã Base64"), decodeBase64},
        {QStringLiteral("urle"), L("Mã hóa URL"),
            [](const QString& t) -> Result {
                // Everything outside the URL query set; "%" itself is escaped too.
                return QString::fromLatin1(QUrl::toPercentEncoding(t, "!$&'()*+,;=:@/?"));
            }},
        {QStringLiteral("urld"), L("Giải mã URL"), percentDecode},
        {QStringLiteral("md5"), L("Hàm băm MD5"),
            always([](const QString& t) { return digest(t, QCryptographicHash::Md5); })},
        {QStringLiteral("sha256"), L("Hàm băm SHA-256"),
            always([](const QString& t) { return digest(t, QCryptographicHash::Sha256); })},
    };
    return list;
}

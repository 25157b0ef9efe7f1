#include "clipboard/ClipItem.h"

#include "core/CountText.h"
#include "core/JsonFields.h"
#include "core/TextLookup.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QLocale>
#include <QTextBoundaryFinder>
#include <array>
#include <utility>

namespace
{

// Below U+0300 nothing joins into one character but CR LF: between two such code units
// there is always a character boundary, whatever comes before.
bool joinsNothing(char16_t c)
{
    return c < 0x300;
}

int graphemesIn(const QChar* chars, qsizetype length)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, chars, length);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

constexpr qsizetype kBlock = 256;

// Whether every code unit of a block is below U+0300, and whether there is a CR. A fixed
// length and no early exit, so that the compiler tests many units at once.
struct BlockScan {
    bool joinsNothing = false;
    bool hasCr = false;
};
BlockScan scanBlock(const char16_t* u)
{
    char16_t high = 0;
    char16_t cr = 0;
    for (qsizetype i = 0; i < kBlock; ++i) {
        high |= char16_t(u[i] >= 0x300);
        cr |= char16_t(u[i] == u'\r');
    }
    return {high == 0, cr != 0};
}

// CR LF pairs in u[from, to), the CR at `from` or later.
qsizetype crLfPairs(const char16_t* u, qsizetype from, qsizetype to)
{
    qsizetype pairs = 0;
    for (qsizetype i = from + 1; i < to; ++i)
        pairs += qsizetype(u[i] == u'\n') & qsizetype(u[i - 1] == u'\r');
    return pairs;
}

int countCharacters(const QString& text)
{
    // The boundary finder is slow on megabytes: it only sees the stretches that may join,
    // cut where a boundary is certain. Blocks of units that join nothing are counted at
    // once, one character a unit and one for each CR LF.
    const auto* u = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype n = text.size();
    qsizetype count = 0;
    // Up to here blocks have failed: stretch by stretch.
    qsizetype slowUntil = 0;
    for (qsizetype i = 0; i < n;) {
        if (i >= slowUntil && n - i >= kBlock) {
            const BlockScan block = scanBlock(u + i);
            if (block.joinsNothing) {
                // The last unit stays for the next round, which sees what follows it; a
                // CR before an LF there stays with it.
                qsizetype end = i + kBlock - 1;
                if (u[end - 1] == u'\r' && u[end] == u'\n')
                    --end;
                count += end - i - (block.hasCr ? crLfPairs(u, i, end) : 0);
                i = end;
                continue;
            }
            slowUntil = i + kBlock;
        }
        qsizetype j = i + 1;
        while (j < n
            && !(joinsNothing(u[j - 1]) && joinsNothing(u[j])
                && !(u[j - 1] == u'\r' && u[j] == u'\n')))
            ++j;
        count += j - i == 1 ? 1 : graphemesIn(text.constData() + i, j - i);
        i = j;
    }
    return int(count);
}

int rememberedCount(const QString& text)
{
    // Cards and toasts ask at every paint: the last long texts counted are remembered,
    // by their shared data, so a text is counted once.
    struct Counted {
        QString text;
        int count = 0;
    };
    constexpr qsizetype kRememberedFrom = 4096;
    thread_local std::array<Counted, 2> remembered;
    if (text.size() < kRememberedFrom)
        return countCharacters(text);
    for (const Counted& known : remembered) {
        if (known.text.isSharedWith(text) && known.text.constData() == text.constData()
            && known.text.size() == text.size())
            return known.count;
    }
    const int count = countCharacters(text);
    remembered[1] = std::exchange(remembered[0], Counted{text, count});
    return count;
}

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

} // namespace

QString TextAside::digest() const
{
    return QFileInfo(path).completeBaseName();
}

std::optional<QString> TextAside::read() const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

int ClipItem::characterCount(const QString& text)
{
    return rememberedCount(text);
}

QString ClipItem::heldStart(const QString& text)
{
    qsizetype n = std::min(text.size(), kHeldChars);
    if (n > 0 && n < text.size() && text.at(n - 1).isHighSurrogate())
        --n;
    return text.first(n);
}

QString ClipItem::textDigest(const QString& text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString ClipItem::fullText() const
{
    if (aside) {
        if (std::optional<QString> whole = aside->read())
            return *whole;
        qWarning("The file of a long clip is gone: %s", qPrintable(aside->path));
    }
    return text.value_or(QString());
}

QString ClipItem::dedupeKey() const
{
    switch (kind) {
    case ClipKind::file:
        return QStringLiteral("file:") + filePaths.value_or(QStringList()).join(u'|');
    case ClipKind::image:
        return QStringLiteral("img:") + QString::number(byteSize) + u':'
            + imageFile.value_or(QString());
    case ClipKind::text:
    case ClipKind::link:
    case ClipKind::color:
        break;
    }
    // A long text is known by its digest, whether it is held whole or put aside; the
    // control character keeps such a key apart from every text's own.
    const QString whole = text.value_or(QString());
    if (aside)
        return ClipKinds::rawValue(kind) + QStringLiteral(":\x01") + aside->digest();
    if (whole.size() >= kLongText)
        return ClipKinds::rawValue(kind) + QStringLiteral(":\x01") + textDigest(whole);
    return ClipKinds::rawValue(kind) + u':' + whole;
}

namespace
{

// Whether the two lists joined by "|" would be the same text.
bool sameJoined(const QStringList& a, const QStringList& b)
{
    if (a == b)
        return true;
    const auto length = [](const QStringList& list) {
        qsizetype n = std::max<qsizetype>(list.size() - 1, 0);
        for (const QString& item : list)
            n += item.size();
        return n;
    };
    const qsizetype n = length(a);
    if (n != length(b))
        return false;
    // The joined texts, one character at a time.
    struct Cursor {
        const QStringList& list;
        qsizetype item = 0;
        qsizetype at = 0;
        QChar next()
        {
            if (at == list[item].size()) {
                ++item;
                at = 0;
                return u'|';
            }
            return list[item][at++];
        }
    };
    Cursor x{a};
    Cursor y{b};
    for (qsizetype i = 0; i < n; ++i) {
        if (x.next() != y.next())
            return false;
    }
    return true;
}

} // namespace

bool ClipItem::hasSameKey(const ClipItem& other) const
{
    // Keys of different kinds differ in their prefix.
    if (kind != other.kind)
        return false;
    // Fields read in place: the store asks this of every clip of a long history at each
    // copy, and a copy of each field would touch its count twice.
    static const QString noText;
    static const QStringList noPaths;
    const auto string = [](const std::optional<QString>& field) -> const QString& {
        return field ? *field : noText;
    };
    switch (kind) {
    case ClipKind::file:
        // As the keys compare, without joining a list of many thousand paths for each clip
        // looked at.
        return sameJoined(
            filePaths ? *filePaths : noPaths, other.filePaths ? *other.filePaths : noPaths);
    case ClipKind::image:
        return byteSize == other.byteSize && string(imageFile) == string(other.imageFile);
    case ClipKind::text:
    case ClipKind::link:
    case ClipKind::color:
        break;
    }
    if (aside && other.aside)
        return aside->digest() == other.aside->digest();
    if (aside || other.aside) {
        // One held whole: the same text only if it has the other's length, start and end,
        // and then only if their digests agree, so that the whole is seldom hashed.
        const ClipItem& held = aside ? *this : other;
        const QString& whole = string((aside ? other : *this).text);
        return whole.size() == held.aside->length && whole.startsWith(string(held.text))
            && whole.endsWith(held.aside->end) && textDigest(whole) == held.aside->digest();
    }
    return string(text) == string(other.text);
}

QString ClipItem::searchText() const
{
    QStringList parts;
    if (title)
        parts.append(*title);
    if (text)
        parts.append(fullText());
    if (ocrText)
        parts.append(*ocrText);
    if (filePaths)
        parts.append(filePaths->join(u' '));
    if (sourceAppName)
        parts.append(*sourceAppName);
    return parts.join(u' ');
}

QString ClipItem::displayText(qsizetype atLeast) const
{
    switch (kind) {
    case ClipKind::image:
        return ocrText && !ocrText->isEmpty() ? *ocrText : L("Hình ảnh");
    case ClipKind::file: {
        QString names;
        for (const QString& path : filePaths.value_or(QStringList())) {
            if (atLeast >= 0 && names.size() >= atLeast)
                break;
            if (!names.isEmpty())
                names += QStringLiteral(", ");
            names += QFileInfo(path).fileName();
        }
        return names;
    }
    case ClipKind::text:
    case ClipKind::link:
    case ClipKind::color:
        break;
    }
    return text.value_or(QString());
}

QString ClipItem::subtitle() const
{
    if (kind == ClipKind::image || kind == ClipKind::file)
        return dataSizeText(byteSize);
    return countText(
        "%@ ký tự", aside ? aside->characters : rememberedCount(text.value_or(QString())));
}

QJsonObject ClipItem::toJson() const
{
    QJsonObject o;
    o.insert(QLatin1StringView("id"), JsonFields::uuidText(id));
    o.insert(QLatin1StringView("kind"), ClipKinds::rawValue(kind));
    const auto putString = [&o](const char* key, const std::optional<QString>& value) {
        if (value)
            o.insert(QLatin1StringView(key), *value);
    };
    putString("text", aside ? std::optional<QString>(fullText()) : text);
    putString("imageFile", imageFile);
    if (filePaths)
        o.insert(QLatin1StringView("filePaths"), QJsonArray::fromStringList(*filePaths));
    putString("ocrText", ocrText);
    putString("title", title);
    putString("sourceAppName", sourceAppName);
    putString("sourceBundleID", sourceBundleID);
    o.insert(QLatin1StringView("date"), JsonFields::dateText(date));
    o.insert(QLatin1StringView("pinned"), pinned);
    o.insert(QLatin1StringView("byteSize"), byteSize);
    o.insert(QLatin1StringView("copyCount"), copyCount);
    return o;
}

std::optional<ClipItem> ClipItem::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    const auto id = JsonFields::uuid(o.value(QLatin1StringView("id")));
    const QJsonValue kindValue = o.value(QLatin1StringView("kind"));
    const auto kind
        = kindValue.isString() ? ClipKinds::fromRawValue(kindValue.toString()) : std::nullopt;
    const auto date = JsonFields::date(o.value(QLatin1StringView("date")));
    const auto pinned = JsonFields::boolean(o.value(QLatin1StringView("pinned")));
    const auto byteSize = JsonFields::integer(o.value(QLatin1StringView("byteSize")));
    const auto copyCount = JsonFields::integer(o.value(QLatin1StringView("copyCount")));
    if (!id || !kind || !date || !pinned || !byteSize || !copyCount)
        return std::nullopt;

    bool ok = true;
    using JsonFields::optionalString;
    ClipItem clip{
        .id = *id,
        .kind = *kind,
        .text = optionalString(o, QLatin1StringView("text"), ok),
        .imageFile = optionalString(o, QLatin1StringView("imageFile"), ok),
        .filePaths = JsonFields::optionalStrings(o, QLatin1StringView("filePaths"), ok),
        .ocrText = optionalString(o, QLatin1StringView("ocrText"), ok),
        .title = optionalString(o, QLatin1StringView("title"), ok),
        .sourceAppName = optionalString(o, QLatin1StringView("sourceAppName"), ok),
        .sourceBundleID = optionalString(o, QLatin1StringView("sourceBundleID"), ok),
        .date = *date,
        .pinned = *pinned,
        .byteSize = *byteSize,
        .copyCount = *copyCount,
    };
    if (!ok)
        return std::nullopt;
    // A history names the same few programs over and over: a name equal to the one of
    // the clip read before shares its text, rather than each clip holding a copy.
    const auto share = [](std::optional<QString>& name, QString& before) {
        if (!name)
            return;
        if (*name == before)
            name = before;
        else
            before = *name;
    };
    thread_local QString appBefore;
    thread_local QString bundleBefore;
    share(clip.sourceAppName, appBefore);
    share(clip.sourceBundleID, bundleBefore);
    return clip;
}

std::optional<QColor> colorFromHex(const QString& text)
{
    QString digits = text.trimmed();
    if (digits.startsWith(u'#'))
        digits.remove(0, 1);
    if (digits.size() == 3) {
        QString doubled;
        for (QChar c : std::as_const(digits))
            doubled.append(c).append(c);
        digits = doubled;
    }
    if (digits.size() != 6 && digits.size() != 8)
        return std::nullopt;
    // Digits only: a sign or a "0x" that the number parser would take is no colour.
    if (!std::all_of(digits.cbegin(), digits.cend(), isHexDigit))
        return std::nullopt;
    const quint64 n = digits.toULongLong(nullptr, 16);
    const auto byte = [n](int shift) { return int((n >> shift) & 0xff); };
    if (digits.size() == 6)
        return QColor::fromRgb(byte(16), byte(8), byte(0));
    return QColor::fromRgb(byte(24), byte(16), byte(8), byte(0));
}

#include "platform/DesktopEntries.h"

#include "platform/ServiceSlot.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QStandardPaths>
#include <algorithm>

namespace
{

QString unescapeValue(const QString& raw)
{
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        if (c != u'\\' || i + 1 == raw.size()) {
            out += c;
            continue;
        }
        const QChar n = raw[++i];
        switch (n.unicode()) {
        case 's':
            out += u' ';
            break;
        case 'n':
            out += u'\n';
            break;
        case 't':
            out += u'\t';
            break;
        case 'r':
            out += u'\r';
            break;
        case '\\':
            out += u'\\';
            break;
        default:
            out += u'\\';
            out += n;
            break;
        }
    }
    return out;
}

QList<QDateTime> stampsOf(const QStringList& dirs)
{
    QList<QDateTime> stamps;
    for (const QString& dir : dirs) {
        // A folder's mtime changes when an entry is added or removed in it; nested
        // folders (vendor subfolders) are rare enough to be picked up on the next change.
        stamps.append(QFileInfo(dir).lastModified());
    }
    return stamps;
}

// The program's own name in a reverse-DNS id (org.xfce.mousepad: "mousepad"), which its
// windows often carry as their class; empty for any other id. A dotted id that is no
// reverse-DNS name is a name with a version (python3.11, display-im6.q16), whose last part
// ("11", "q16") names no program: such an id is matched whole.
QString reverseDnsLastPart(const QString& id)
{
    const QStringList parts = id.split(u'.');
    if (parts.size() < 3)
        return {};
    for (const QString& part : parts) {
        if (part.isEmpty() || !part.front().isLetter())
            return {};
    }
    return parts.last();
}

bool idNamed(const DesktopEntry& e, const QString& name)
{
    if (e.id.compare(name, Qt::CaseInsensitive) == 0)
        return true;
    const QString last = reverseDnsLastPart(e.id);
    return !last.isEmpty() && last.compare(name, Qt::CaseInsensitive) == 0;
}

bool entryNamed(const DesktopEntry& e, const QString& name)
{
    return e.wmClass.compare(name, Qt::CaseInsensitive) == 0 || idNamed(e, name);
}

void addName(QStringList& names, const QString& name)
{
    if (!name.isEmpty() && !names.contains(name, Qt::CaseInsensitive))
        names.append(name);
}

} // namespace

DesktopEntries::DesktopEntries(QStringList applicationDirs)
    : dirs_(std::move(applicationDirs))
{
}

std::unique_ptr<DesktopEntries> DesktopEntries::create()
{
    return std::make_unique<DesktopEntries>(
        QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation));
}

DesktopEntries& DesktopEntries::shared()
{
    return ServiceSlot<DesktopEntries>::get("DesktopEntries");
}

std::optional<DesktopEntry> DesktopEntries::parse(
    const QString& path, const QString& id, const QString& localeName)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;

    // Localised keys in order of preference: Name[ll_CC], Name[ll], then Name.
    const QString lang = localeName.section(u'_', 0, 0);
    QString names[3];
    DesktopEntry entry;
    entry.id = id;
    entry.path = path;
    bool inMain = false;
    QString type;
    bool hidden = false;

    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            inMain = (line == u"[Desktop Entry]");
            continue;
        }
        if (!inMain)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = unescapeValue(line.mid(eq + 1).trimmed());
        if (key == u"Name")
            names[2] = value;
        else if (key == QStringLiteral("Name[%1]").arg(localeName))
            names[0] = value;
        else if (key == QStringLiteral("Name[%1]").arg(lang))
            names[1] = value;
        else if (key == u"Icon")
            entry.icon = value;
        else if (key == u"Exec")
            entry.exec = value;
        else if (key == u"StartupWMClass")
            entry.wmClass = value;
        else if (key == u"NoDisplay")
            entry.noDisplay = (value == u"true");
        else if (key == u"Hidden")
            hidden = (value == u"true");
        else if (key == u"Type")
            type = value;
    }
    if (hidden || type != u"Application")
        return std::nullopt;
    for (const QString& n : names) {
        if (!n.isEmpty()) {
            entry.name = n;
            break;
        }
    }
    if (entry.name.isEmpty())
        return std::nullopt;
    return entry;
}

void DesktopEntries::refreshIfChanged()
{
    const QList<QDateTime> now = stampsOf(dirs_);
    if (loaded_ && now == stamps_)
        return;
    stamps_ = now;
    loaded_ = true;
    entries_.clear();

    const QString locale = QLocale().name();
    QSet<QString> seen;
    for (const QString& dir : dirs_) {
        QDirIterator it(
            dir, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QString id = QDir(dir).relativeFilePath(path);
            id.chop(int(sizeof(".desktop") - 1));
            id.replace(u'/', u'-');
            if (seen.contains(id))
                continue;
            seen.insert(id);
            if (auto entry = parse(path, id, locale))
                entries_.append(*entry);
        }
    }
}

std::optional<DesktopEntry> DesktopEntries::findByAppId(const QString& appId)
{
    if (appId.isEmpty())
        return std::nullopt;
    refreshIfChanged();
    // An entry shown in the menus before a hidden one of the same program (its URL handler,
    // a helper), which gives no name.
    const auto first = [this](const auto& named) -> std::optional<DesktopEntry> {
        std::optional<DesktopEntry> hidden;
        for (const DesktopEntry& e : std::as_const(entries_)) {
            if (!named(e))
                continue;
            if (!e.noDisplay)
                return e;
            if (!hidden)
                hidden = e;
        }
        return hidden;
    };
    if (auto byClass = first([&](const DesktopEntry& e) {
            return e.wmClass.compare(appId, Qt::CaseInsensitive) == 0;
        }))
        return byClass;
    return first([&](const DesktopEntry& e) { return idNamed(e, appId); });
}

QStringList DesktopEntries::namesOf(const QStringList& windowNames)
{
    QStringList names;
    for (const QString& n : windowNames)
        addName(names, n);
    if (names.isEmpty())
        return names;
    refreshIfChanged();
    const QStringList own = names;
    for (const DesktopEntry& e : std::as_const(entries_)) {
        const bool named = std::any_of(
            own.begin(), own.end(), [&](const QString& n) { return entryNamed(e, n); });
        if (named) {
            addName(names, e.id);
            addName(names, e.wmClass);
        }
    }
    return names;
}

QList<DesktopEntry> DesktopEntries::all()
{
    refreshIfChanged();
    return entries_;
}

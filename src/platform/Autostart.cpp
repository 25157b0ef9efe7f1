#include "platform/Autostart.h"

#include "platform/ServiceSlot.h"
#include "platform/linux/XdgAutostart.h"

#include <QCoreApplication>
#include <QStandardPaths>

namespace
{

// Characters that the Desktop Entry rules reserve: an argument holding one is quoted.
bool needsQuotes(const QString& argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    if (argument.isEmpty())
        return true;
    for (QChar c : argument) {
        if (reserved.contains(c))
            return true;
    }
    return false;
}

QString quoted(const QString& argument)
{
    if (!needsQuotes(argument))
        return argument;
    QString out = QStringLiteral("\"");
    for (QChar c : argument) {
        // Inside quotes these four keep their meaning only behind a backslash.
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            out += u'\\';
        out += c;
    }
    return out + u'"';
}

// The file format's own escapes for a string value, applied after the quoting.
QString escapedValue(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

} // namespace

QString Autostart::execValue(const QStringList& arguments)
{
    QStringList parts;
    for (const QString& argument : arguments) {
        // A single "%" would be read as a field code such as %f.
        parts.append(quoted(QString(argument).replace(u'%', QStringLiteral("%%"))));
    }
    return escapedValue(parts.join(u' '));
}

std::unique_ptr<Autostart> Autostart::create(FileWriter write)
{
    return std::make_unique<XdgAutostart>(
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + QStringLiteral("/autostart"),
        QCoreApplication::applicationFilePath(), std::move(write));
}

Autostart& Autostart::shared()
{
    return ServiceSlot<Autostart>::get("Autostart");
}

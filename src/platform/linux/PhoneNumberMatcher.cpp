#include "platform/linux/PhoneNumberMatcher.h"

#include <QLocale>
#include <phonenumbers/phonenumbermatch.h>
#include <phonenumbers/phonenumbermatcher.h>
#include <phonenumbers/phonenumberutil.h>

QList<std::pair<qsizetype, qsizetype>> matchPhoneNumbers(const QString& text, const QString& region)
{
    using namespace i18n::phonenumbers;
    QString country = region;
    if (country.isEmpty())
        country = QLocale::territoryToCode(QLocale::system().territory());
    if (country.isEmpty() || country == QLatin1String("001"))
        country = QStringLiteral("US");

    const QByteArray utf8 = text.toUtf8();
    PhoneNumberMatcher matcher(*PhoneNumberUtil::GetInstance(), utf8.toStdString(),
        country.toStdString(), PhoneNumberMatcher::VALID, 100);
    QList<std::pair<qsizetype, qsizetype>> found;
    PhoneNumberMatch match;
    while (matcher.HasNext() && matcher.Next(&match)) {
        // The matcher counts bytes of UTF-8; the callers count UTF-16 units.
        const qsizetype start = QString::fromUtf8(utf8.left(match.start())).size();
        const qsizetype length
            = QString::fromUtf8(utf8.mid(match.start(), qsizetype(match.length()))).size();
        found.append({start, length});
    }
    return found;
}

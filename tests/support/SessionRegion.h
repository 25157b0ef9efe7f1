// A test process as the program's process is when the session's region is another: its C
// library and its own number forms both set up from that region.
#pragma once

#include "core/AppLanguage.h"
#include "core/LocaleFormats.h"
#include "core/ProcessLocale.h"

#include <QByteArray>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <clocale>
#include <locale.h>
#include <optional>
#include <string>

namespace test
{

// Whether the C library can load the locale `name` ("de_DE.UTF-8") where LOCPATH and the
// system say.
inline bool localeLoads(const QByteArray& name)
{
    locale_t loaded = newlocale(LC_ALL_MASK, name.constData(), locale_t(nullptr));
    if (loaded)
        freelocale(loaded);
    return loaded != locale_t(nullptr);
}

// Makes the locale `name` ("de_DE.UTF-8": its source, a dot, its character map) loadable by
// this process and the programs it starts, as a machine may have none installed beyond C:
// when it is not, localedef makes it into a folder of this test process's own, which
// LOCPATH then names first. Nothing when it loads; else why not.
inline std::optional<QString> makeLocaleLoad(const QByteArray& name)
{
    if (localeLoads(name))
        return std::nullopt;
    const QString localedef = QStandardPaths::findExecutable(QStringLiteral("localedef"));
    if (localedef.isEmpty())
        return QStringLiteral("no localedef to make %1 with").arg(QString::fromUtf8(name));
    // A folder of its own, so that LOCPATH names a new list: the C library keeps having
    // not found a name in a list it looked through before.
    const QString folder = QDir::tempPath() + QStringLiteral("/locales/") + QString::fromUtf8(name);
    const qsizetype dot = name.indexOf('.');
    QDir().mkpath(folder);
    QProcess make;
    // Made once for the process: a region put back and asked for again finds it made.
    if (!QFile::exists(folder + u'/' + QString::fromUtf8(name) + QStringLiteral("/LC_CTYPE"))) {
        make.start(localedef,
            {QStringLiteral("-i"), QString::fromUtf8(name.left(dot)), QStringLiteral("-f"),
                QString::fromUtf8(name.mid(dot + 1)), folder + u'/' + QString::fromUtf8(name)});
        make.waitForFinished(120000);
    }
    const QByteArray before = qgetenv("LOCPATH");
    const QByteArray path = QFile::encodeName(folder);
    if (!before.split(':').contains(path))
        qputenv("LOCPATH", before.isEmpty() ? path : path + ':' + before);
    if (localeLoads(name))
        return std::nullopt;
    return QStringLiteral("localedef could not make %1 (its sources come with the locales "
                          "package): %2")
        .arg(QString::fromUtf8(name), QString::fromLocal8Bit(make.readAllStandardError()));
}

// While it lives, this process is as the program's when it starts in a session whose
// region is `name`: LC_ALL names it, the C library is set from it as making the application
// object sets it and the program's start then sets its numbers (useCNumbersInCLibrary()),
// and the program's own forms (LocaleFormats::shared()) follow it. All is put back at its
// end.
class SessionRegion
{
public:
    explicit SessionRegion(const QByteArray& name)
        : lcAll_(qgetenv("LC_ALL"))
        , hadLcAll_(qEnvironmentVariableIsSet("LC_ALL"))
        , locPath_(qgetenv("LOCPATH"))
        , hadLocPath_(qEnvironmentVariableIsSet("LOCPATH"))
        , cLibrary_(std::setlocale(LC_ALL, nullptr))
        , formats_(LocaleFormats::shared())
    {
        problem_ = makeLocaleLoad(name);
        if (problem_)
            return;
        qputenv("LC_ALL", name);
        if (!std::setlocale(LC_ALL, "")) {
            problem_ = QStringLiteral("the C library refused %1").arg(QString::fromUtf8(name));
            return;
        }
        useCNumbersInCLibrary();
        LocaleFormats::setShared(LocaleFormats(AppLanguage::current(),
            [](const char* variable) { return qEnvironmentVariable(variable); }));
    }
    ~SessionRegion()
    {
        if (hadLcAll_)
            qputenv("LC_ALL", lcAll_);
        else
            qunsetenv("LC_ALL");
        // Before the C library is put back: LOCPATH hides the system's own locales.
        if (hadLocPath_)
            qputenv("LOCPATH", locPath_);
        else
            qunsetenv("LOCPATH");
        std::setlocale(LC_ALL, cLibrary_.c_str());
        LocaleFormats::setShared(formats_);
    }
    SessionRegion(const SessionRegion&) = delete;
    SessionRegion& operator=(const SessionRegion&) = delete;

    // Empty while the region is in force; else why it is not.
    std::string problem() const { return problem_ ? problem_->toStdString() : std::string(); }
    // Only localedef is missing, which comes with every C library: a test may skip then.
    bool cannotMake() const
    {
        return problem_ && problem_->startsWith(QStringLiteral("no localedef"));
    }

private:
    QByteArray lcAll_;
    bool hadLcAll_;
    QByteArray locPath_;
    bool hadLocPath_;
    std::string cLibrary_;
    LocaleFormats formats_;
    std::optional<QString> problem_;
};

// While it lives, the numbers the user reads are written as in a session whose LC_NUMERIC
// region is `region` ("en_US.UTF-8": "1.5"), whatever region the test runs in: for tests that
// spell out the texts they expect. Dates and words stay the session's.
class NumberForms
{
public:
    explicit NumberForms(const char* region = "en_US.UTF-8")
        : before_(LocaleFormats::shared())
    {
        LocaleFormats::setShared(
            LocaleFormats(AppLanguage::current(), [region](const char* variable) {
                if (qstrcmp(variable, "LC_NUMERIC") == 0)
                    return QString::fromLatin1(region);
                // LC_ALL would stand over it; the dates keep their own region.
                if (qstrcmp(variable, "LC_ALL") == 0)
                    return QString();
                if (qstrcmp(variable, "LC_TIME") == 0 && qEnvironmentVariableIsEmpty("LC_TIME"))
                    return qEnvironmentVariable("LC_ALL");
                return qEnvironmentVariable(variable);
            }));
    }
    ~NumberForms() { LocaleFormats::setShared(before_); }
    NumberForms(const NumberForms&) = delete;
    NumberForms& operator=(const NumberForms&) = delete;

private:
    LocaleFormats before_;
};

} // namespace test

// Runs the rest of the scope in the session region `name`; skips the test when localedef,
// which makes the region where the machine has none, is missing.
#define VX_IN_REGION(name)                                                                         \
    const test::SessionRegion sessionRegion(name);                                                 \
    if (sessionRegion.cannotMake())                                                                \
        GTEST_SKIP() << sessionRegion.problem();                                                   \
    ASSERT_EQ(sessionRegion.problem(), "")

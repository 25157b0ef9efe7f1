#include "x11/SelectionFixtureProcess.h"

#include "platform/DesktopEntries.h"
#include "platform/FrontApplication.h"
#include "support/TestSupport.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

namespace
{

const QString kFixtureId = QStringLiteral("velmoratix-fixture");

QDBusMessage statusCall(const char* method)
{
    QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"),
        QStringLiteral("/org/a11y/bus"), QStringLiteral("org.freedesktop.DBus.Properties"),
        QString::fromLatin1(method));
    m << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled");
    return m;
}

} // namespace

SelectionFixtureProcess::~SelectionFixtureProcess()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate();
    if (!process_.waitForFinished(3000)) {
        process_.kill();
        process_.waitForFinished(3000);
    }
}

bool SelectionFixtureProcess::start(const QStringList& arguments)
{
    QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] { readOutput(); });
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral(VX_SELECTION_FIXTURE), arguments);
    if (!process_.waitForStarted(5000))
        return false;
    const auto entries = DesktopEntries::create();
    const auto frontApplication = FrontApplication::create(*entries);
    return waitUntil(
        [&] {
            const auto front = frontApplication->current();
            return front && front->id == kFixtureId && front->pid == process_.processId()
                && !words_.isEmpty();
        },
        30000);
}

void SelectionFixtureProcess::readOutput()
{
    pending_ += process_.readAllStandardOutput();
    for (qsizetype end; (end = pending_.indexOf('\n')) >= 0;) {
        const QString line = QString::fromUtf8(pending_.left(end));
        pending_.remove(0, end + 1);
        const QStringList parts = line.split(QLatin1Char(' '));
        if (parts.value(0) == u"word" && parts.size() == 5) {
            const int y = parts[4].toInt();
            words_.insert(
                parts[1].toInt(), {QPoint(parts[2].toInt(), y), QPoint(parts[3].toInt(), y)});
        } else if (line.startsWith(QLatin1String("text ")))
            text_ = line.mid(5);
    }
}

QString SelectionFixtureProcess::text()
{
    readOutput();
    return text_;
}

bool SelectionFixtureProcess::xdotool(const QStringList& arguments)
{
    // Our own monitors must see the input while it happens, so the event loop keeps
    // running meanwhile.
    QProcess p;
    p.start(QStringLiteral("xdotool"), arguments);
    return waitUntil([&] { return p.state() == QProcess::NotRunning; }, 30000)
        && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool SelectionFixtureProcess::dragAcross(int fromWord, int toWord)
{
    const QPoint a = wordStart(fromWord);
    const QPoint b = wordEnd(toWord);
    return xdotool({"mousemove", QString::number(a.x()), QString::number(a.y()), "sleep", "0.1",
        "mousedown", "1", "sleep", "0.1", "mousemove", QString::number((a.x() + b.x()) / 2),
        QString::number(a.y()), "sleep", "0.1", "mousemove", QString::number(b.x()),
        QString::number(b.y()), "sleep", "0.1", "mouseup", "1"});
}

bool SelectionFixtureProcess::doubleClick(int wordIndex)
{
    const QPoint p = (wordStart(wordIndex) + wordEnd(wordIndex)) / 2;
    return xdotool({"mousemove", QString::number(p.x()), QString::number(p.y()), "sleep", "0.1",
        "click", "--repeat", "2", "--delay", "80", "1"});
}

SessionAccessibility::SessionAccessibility()
{
    const QDBusMessage reply = QDBusConnection::sessionBus().call(statusCall("Get"));
    before_ = reply.type() == QDBusMessage::ReplyMessage
        && reply.arguments().value(0).value<QDBusVariant>().variant().toBool();
    QDBusMessage set = statusCall("Set");
    set << QVariant::fromValue(QDBusVariant(true));
    QDBusConnection::sessionBus().call(set);
}

SessionAccessibility::~SessionAccessibility()
{
    QDBusMessage set = statusCall("Set");
    set << QVariant::fromValue(QDBusVariant(before_));
    QDBusConnection::sessionBus().call(set);
}

#pragma once

#include "support/AppProcess.h"
#include "support/TestSupport.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>
#include <xcb/xcb.h>

// An X server of the test's own, apart from the session's: another seat or remote desktop
// of the same user, or a display the test ends.
class PrivateDisplay
{
public:
    // `server` takes Xvfb's arguments, and is given `answerMs` to answer a client; another
    // server and wait only in the test of this one.
    explicit PrivateDisplay(
        const QString& server = QStringLiteral("Xvfb"), int answerMs = AppProcess::kSlowMs)
    {
        server_.setProcessChannelMode(QProcess::SeparateChannels);
        // Xvfb picks a free display and tells its number on the descriptor given. Without
        // -noreset it resets each time its last client leaves, and drops whoever connects
        // during that reset ("could not connect to display"): a probe, a short-lived
        // xdotool or the program itself would each be the last to leave some time.
        server_.start(server,
            {"-displayfd", "1", "-noreset", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
        if (!server_.waitForStarted(AppProcess::kSlowMs))
            return;
        QByteArray said;
        while (!said.contains('\n') && server_.waitForReadyRead(AppProcess::kSlowMs))
            said += server_.readAllStandardOutput();
        if (!said.contains('\n'))
            return;
        const QString name = ':' + QString::fromLatin1(said.trimmed());
        // In use only once the server answers a client on that name.
        const QDeadlineTimer deadline(answerMs);
        if (waitUntil([&] { return answers(name, deadline); }, answerMs))
            name_ = name;
    }
    ~PrivateDisplay() { end(); }
    // Ends the server at once, as a crash or the end of a session does.
    void end()
    {
        server_.kill();
        server_.waitForFinished(AppProcess::kSlowMs);
    }
    // Empty when the server did not start or never answered.
    const QString& name() const { return name_; }

private:
    // A client connects to `name` and the server answers its request before `deadline`.
    // A server that takes the connection and never answers would hold a client waiting
    // for ever: the client asks on a thread of its own, left behind if it never returns.
    static bool answers(const QString& name, const QDeadlineTimer& deadline)
    {
        auto told = std::make_shared<std::atomic<int>>(-1);
        std::thread([display = name.toLatin1(), told] {
            xcb_connection_t* c = xcb_connect(display.constData(), nullptr);
            bool ok = !xcb_connection_has_error(c);
            if (ok) {
                auto* reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
                ok = reply != nullptr;
                free(reply);
            }
            xcb_disconnect(c);
            told->store(ok ? 1 : 0);
        }).detach();
        waitUntil([&] { return told->load() >= 0; }, int(deadline.remainingTime()));
        return told->load() == 1;
    }

    QProcess server_;
    QString name_;
};

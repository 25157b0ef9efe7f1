#pragma once

#include "support/AppProcess.h"

#include <QProcess>
#include <QString>

// An X server of the test's own, apart from the session's: another seat or remote desktop
// of the same user, or a display the test ends.
class PrivateDisplay
{
public:
    PrivateDisplay()
    {
        server_.setProcessChannelMode(QProcess::SeparateChannels);
        // Xvfb picks a free display and tells its number on the descriptor given.
        server_.start(
            "Xvfb", {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
        if (!server_.waitForStarted(AppProcess::kSlowMs))
            return;
        QByteArray said;
        while (!said.contains('\n') && server_.waitForReadyRead(AppProcess::kSlowMs))
            said += server_.readAllStandardOutput();
        if (said.contains('\n'))
            name_ = ':' + QString::fromLatin1(said.trimmed());
    }
    ~PrivateDisplay() { end(); }
    // Ends the server at once, as a crash or the end of a session does.
    void end()
    {
        server_.kill();
        server_.waitForFinished(AppProcess::kSlowMs);
    }
    const QString& name() const { return name_; }

private:
    QProcess server_;
    QString name_;
};

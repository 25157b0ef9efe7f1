#pragma once

// One program under measurement, started in a home of its own so that it finds no
// settings or history but what the benchmark puts there.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>

struct BenchSubject {
    QTemporaryDir home;
    QProcess process;

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("XDG_DATA_HOME", home.filePath("data"));
        env.insert("XDG_CACHE_HOME", home.filePath("cache"));
        // One program runs per data folder: with a runtime folder of its own as well,
        // each subject is a user of its own.
        QDir().mkpath(home.filePath("run"));
        QFile::setPermissions(home.filePath("run"),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert("XDG_RUNTIME_DIR", home.filePath("run"));
        return env;
    }
    bool start(const QString& program, const QStringList& arguments)
    {
        process.setProcessEnvironment(environment());
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program, arguments);
        return process.waitForStarted(5000);
    }
    qint64 pid() const { return process.processId(); }
    // The program under measurement: `built`, or the build that VX_SUBJECT names, to
    // compare two builds in one session.
    static QString program(const char* built)
    {
        return qEnvironmentVariableIsEmpty("VX_SUBJECT") ? QString::fromUtf8(built)
                                                         : qEnvironmentVariable("VX_SUBJECT");
    }
    void stop()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(process.processId()), SIGTERM);
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    ~BenchSubject() { stop(); }
};

#include "x11/PrivateDisplay.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A server that takes a client's connection and never answers it, as a stopped or wedged
// Xvfb does: it names a display whose socket it listens on and reads nothing.
constexpr char kSilentServer[] = R"(#!/usr/bin/env python3
import os, socket, time
for n in range(3000, 3100):
    s = socket.socket(socket.AF_UNIX)
    try:
        s.bind('\0/tmp/.X11-unix/X%d' % n)
    except OSError:
        continue
    s.listen(8)
    break
os.write(1, b'%d\n' % n)
time.sleep(3600)
)";

TEST(PrivateDisplay, AServerThatNeverAnswersIsNotUsedAndHoldsNoOneUp)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString server = dir.filePath(QStringLiteral("silent-server"));
    QFile file(server);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kSilentServer);
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QElapsedTimer clock;
    clock.start();
    const PrivateDisplay display(server, 2000);
    EXPECT_TRUE(display.name().isEmpty()) << display.name().toStdString();
    EXPECT_LT(clock.elapsed(), 20000);
}

#include "support/AppProcess.h"
#include "support/TestSupport.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSet>
#include <gtest/gtest.h>

namespace
{

// Copies with xclip, which keeps serving the clipboard in the background.
bool copy(const QByteArray& content)
{
    QProcess xclip;
    xclip.start("xclip", {"-selection", "clipboard"});
    if (!xclip.waitForStarted(AppProcess::kSlowMs))
        return false;
    xclip.write(content);
    xclip.closeWriteChannel();
    return xclip.waitForFinished(AppProcess::kSlowMs) && xclip.exitCode() == 0;
}

QSet<QString> savedTexts(const QString& path)
{
    QFile f(path);
    QSet<QString> texts;
    if (f.open(QIODevice::ReadOnly)) {
        for (const QJsonValue& clip : QJsonDocument::fromJson(f.readAll()).array())
            texts.insert(clip[QLatin1String("text")].toString());
    }
    return texts;
}

QRect panelFrame(AppProcess& app)
{
    const auto dump = app.dump();
    const QList<DumpedWindow> panels = dump ? dump->shown("FloatingPanel") : QList<DumpedWindow>();
    return panels.isEmpty() ? QRect() : panels.first().frame;
}

} // namespace

// A second start on the same profile (an autostart beside a start by hand) hands over to
// the running program: it ends at once with status 0 and one line saying why, the running
// program opens its panel, and a burst of copies around it is kept whole, every save of
// the history succeeding. A program that was killed keeps no later one from starting.
TEST(SecondStart, HandsOverToTheRunningProgramWhichKeepsEveryClip)
{
    AppProcess first;
    ASSERT_TRUE(first.isValid());
    first.setSetting("onboarded", true);
    first.enableCommands();
    ASSERT_TRUE(first.startAndWait()) << first.report().constData();
    QRect collapsed;
    ASSERT_TRUE(
        waitUntil([&] { return !(collapsed = panelFrame(first)).isEmpty(); }, AppProcess::kSlowMs))
        << "the notch panel never showed";

    const QString history = first.path("data/Velmoratix/clips.json");
    QStringList copied;
    // Each copy waits until the history holds it, so none is skipped for the next one.
    const auto burst = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            const QString text = QStringLiteral("burst copy %1").arg(i);
            ASSERT_TRUE(copy(text.toUtf8()));
            copied << text;
            ASSERT_TRUE(
                waitUntil([&] { return savedTexts(history).contains(text); }, AppProcess::kSlowMs))
                << "never saved: " << text.toStdString() << "\n"
                << first.report().constData();
        }
    };
    burst(0, 10);

    // The same profile: settings, data, cache, runtime folder and display.
    AppProcess second;
    ASSERT_TRUE(second.isValid());
    second.environment() = first.environment();
    ASSERT_TRUE(second.start()) << second.report().constData();
    EXPECT_TRUE(second.waitForExit(10000)) << second.report().constData();
    const QList<QByteArray> said = second.errors().trimmed().split('\n');
    EXPECT_EQ(said.size(), 1) << second.report().constData();
    EXPECT_TRUE(said.last().contains("already running")) << second.report().constData();

    EXPECT_TRUE(waitUntil(
        [&] {
            const QRect now = panelFrame(first);
            return now.height() > collapsed.height() && now.width() > collapsed.width();
        },
        AppProcess::kSlowMs))
        << "the running program's panel did not open";

    burst(10, 20);
    // The history as the program keeps it after a quit, each copy once.
    ASSERT_TRUE(first.stop()) << first.report().constData();
    EXPECT_EQ(savedTexts(history), QSet<QString>(copied.cbegin(), copied.cend()));
    EXPECT_FALSE(first.errors().contains("could not be saved")) << first.report().constData();
    // Taking the clipboard back ends the last xclip.
    QGuiApplication::clipboard()->setText("done");

    // A program killed outright leaves its lock and its socket behind; neither keeps the
    // next start from running. Both answer the command file that the profile names.
    AppProcess killed;
    killed.environment() = first.environment();
    ASSERT_TRUE(killed.start()) << killed.report().constData();
    ASSERT_TRUE(first.dump()) << killed.report().constData();
    killed.process().kill();
    ASSERT_TRUE(killed.process().waitForFinished(AppProcess::kSlowMs));
    AppProcess next;
    next.environment() = first.environment();
    ASSERT_TRUE(next.start()) << next.report().constData();
    ASSERT_TRUE(first.dump()) << next.report().constData();
    EXPECT_TRUE(next.stop()) << next.report().constData();
}

#include "support/AppProcess.h"
#include "support/TestSupport.h"
#include "x11/SelectionFixtureProcess.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

namespace
{

// The program with its developer channel on and a data folder of its own, and the
// selection fixture in front.
class SelectionApp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(app.isValid());
        app.enableCommands();
        ASSERT_TRUE(app.startAndWait()) << "the program never answered its channel";
    }
    void TearDown() override { EXPECT_TRUE(app.stop()) << app.report().constData(); }

    void send(const QByteArray& line) { ASSERT_TRUE(app.send(line + "\n")); }
    // The program's developer log, read through a window dump.
    QStringList log()
    {
        const auto dump = app.dump();
        return dump ? dump->log : QStringList();
    }
    // Waits for a log line beginning with `prefix` and returns it.
    QString awaitLine(const QString& prefix)
    {
        QStringList lines;
        const auto found = app.awaitLogLine(prefix, 8000, &lines);
        EXPECT_TRUE(found) << "never logged: " << prefix.toStdString() << "\nlog:\n"
                           << lines.join('\n').toStdString();
        return found.value_or(QString());
    }
    // Copies with xclip, which keeps serving the clipboard from another process.
    void copyElsewhere(const QByteArray& content)
    {
        QProcess xclip;
        xclip.start("xclip", {"-selection", "clipboard"});
        ASSERT_TRUE(xclip.waitForStarted(5000));
        xclip.write(content);
        xclip.closeWriteChannel();
        ASSERT_TRUE(xclip.waitForFinished(5000));
    }
    QJsonArray clips() const
    {
        QFile f(app.path("data/Velmoratix/clips.json"));
        return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).array()
                                           : QJsonArray();
    }
    std::optional<QJsonObject> clip(const QString& text) const
    {
        for (const QJsonValue& v : clips()) {
            if (v.toObject()["text"].toString() == text)
                return v.toObject();
        }
        return std::nullopt;
    }

    SessionAccessibility accessibility;
    AppProcess app;
    SelectionFixtureProcess fixture;
};

TEST_F(SelectionApp, ASyntheticCopyLeavesTheClipboardAndTheHistoryAsTheyWere)
{
    copyElsewhere("the user's clip");
    ASSERT_TRUE(waitUntil([&] { return clip("the user's clip").has_value(); }, 8000))
        << "the history never recorded the user's own copy";
    ASSERT_TRUE(fixture.start());
    ASSERT_TRUE(fixture.doubleClick(2));

    send("copyonly");
    EXPECT_EQ(awaitLine("copyonly -> "), "copyonly -> 'brown'");
    // The forced menu method presses the fixture's Copy item through accessibility.
    send("strategy:menu");
    send("copyonly");
    EXPECT_EQ(awaitLine("copy ok (menu)"), "copy ok (menu): 5 chars");
    EXPECT_TRUE(log().contains("menu press 'Copy' enabled=true in velmoratix-fixture -> 0"));
    send("strategy:");

    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString("the user's clip"));
    // A later copy of the user's in the history: the copies before it were polled and
    // saved by then.
    copyElsewhere("a later copy");
    ASSERT_TRUE(waitUntil([&] { return clip("a later copy").has_value(); }, 8000));
    EXPECT_FALSE(clip("brown").has_value());
    ASSERT_TRUE(clip("the user's clip").has_value());
    EXPECT_EQ((*clip("the user's clip"))["copyCount"].toInt(), 1);
}

TEST_F(SelectionApp, ProbesComposeRestoreAndSelfTestAgainstTheFixture)
{
    ASSERT_TRUE(fixture.start());
    const QString original = "The quick brown fox jumps over the lazy dog\\nSecond line here";

    send("axcompose:Hello from the probe");
    EXPECT_EQ(awaitLine("axcompose"), "axcompose role=text old='The quick brown fox ' set=0/0");
    EXPECT_TRUE(waitUntil([&] { return fixture.text() == "Hello from the probe"; }))
        << fixture.text().toStdString();
    send("axrestore");
    EXPECT_EQ(awaitLine("axrestore"), "axrestore -> 0");
    EXPECT_TRUE(waitUntil([&] { return fixture.text() == original; }))
        << fixture.text().toStdString();
    // A second restore has nothing to put back.
    send("axrestore");
    send("wintitle");
    const QString title = awaitLine("wintitle");
    EXPECT_EQ(title, "wintitle velmoratix-fixture: Selection fixture");
    EXPECT_EQ(log().filter("axrestore").size(), 1);

    send("selftest:9");
    EXPECT_EQ(awaitLine("selftest"), "selftest set selection -> 0 front=velmoratix-fixture");
    EXPECT_EQ(awaitLine("shiftTap read:"), "shiftTap read: 'The quick' fallback=false");
    // The popup took the keyboard, as after a real Shift tap; closing it gives it back.
    send("collapse");

    send("readsel");
    EXPECT_EQ(awaitLine("readsel in"), "readsel in velmoratix-fixture -> 'The quick'");
}

TEST_F(SelectionApp, ProbesRefuseOtherPrograms)
{
    // Nothing of ours is in front: the probes name what is.
    send("selftest:3");
    EXPECT_EQ(awaitLine("selftest"), "selftest refused: TextEdit not frontmost");
    send("dragselect:velmoratix-fixture");
    EXPECT_TRUE(awaitLine("dragselect").startsWith("dragselect refused: front="));
    ASSERT_TRUE(fixture.start());
    send("dragselect:gedit");
    EXPECT_EQ(awaitLine("dragselect refused"), "dragselect refused: front=velmoratix-fixture");
    send("axselectstatic");
    EXPECT_EQ(awaitLine("axselectstatic"), "axselectstatic refused: front=velmoratix-fixture");
}

TEST_F(SelectionApp, DragSelectDragsAcrossAStaticLine)
{
    ASSERT_TRUE(fixture.start());
    QGuiApplication::clipboard()->setText(QString(), QClipboard::Selection);
    send("dragselect:velmoratix-fixture");
    EXPECT_EQ(awaitLine("dragselect"),
        "dragselect in velmoratix-fixture over 'A line of static text that is long enoug'");
    // The drag went across the label as a user's would, selecting the start of the line.
    EXPECT_TRUE(waitUntil([] {
        return QGuiApplication::clipboard()->text(QClipboard::Selection).startsWith("A line of");
    })) << QGuiApplication::clipboard()->text(QClipboard::Selection).toStdString();
}

} // namespace

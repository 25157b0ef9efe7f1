#include "core/DebugInterpreter.h"

#include <QStringList>
#include <gtest/gtest.h>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace
{

// Collects what goes to standard error through Qt's message handler.
class StderrCapture
{
public:
    StderrCapture()
    {
        lines().clear();
        // Only the interpreter's own lines: a warning that another thread of the test
        // program prints meanwhile is none of these tests' business.
        previous_
            = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
                  if (text.startsWith(QLatin1String("Velmoratix debug:")))
                      lines().append(text);
              });
    }
    ~StderrCapture() { qInstallMessageHandler(previous_); }
    static QStringList& lines()
    {
        static QStringList captured;
        return captured;
    }

private:
    QtMessageHandler previous_;
};

} // namespace

TEST(DebugInterpreter, SplitsNameAndArgumentAtTheFirstColon)
{
    struct Case {
        const char* line;
        const char* name;
        const char* argument;
    };
    const Case cases[] = {
        {"snapshot", "snapshot", ""},
        {"snapshot:", "snapshot", ""},
        {"snapshot:/tmp/a", "snapshot", "/tmp/a"},
        {"popup:a:b", "popup", "a:b"}, // later colons belong to the argument
        {"::notch:clipboard", "notch", "clipboard"}, // leading colons are skipped
        {"translate: two words ", "translate", " two words "}, // nothing is trimmed
        {" notch :x", " notch ", "x"},
        {"strategy::", "strategy", ":"},
    };
    for (const Case& c : cases) {
        const auto parsed = DebugInterpreter::parse(QString::fromUtf8(c.line));
        ASSERT_TRUE(parsed) << c.line;
        EXPECT_EQ(*parsed, (DebugCommandLine{c.name, c.argument})) << c.line;
    }
    for (const char* nameless : {"", ":", ":::"})
        EXPECT_FALSE(DebugInterpreter::parse(QString::fromUtf8(nameless))) << nameless;
}

TEST(DebugInterpreter, RunsOnlyTheCommandWhoseWholeNameMatches)
{
    DebugInterpreter interpreter;
    QStringList ran;
    interpreter.add("snapshot", [&](const QString& arg) { ran.append("snapshot=" + arg); });
    interpreter.add("snap", [&](const QString& arg) { ran.append("snap=" + arg); });
    interpreter.add("snapshot", [&](const QString&) { ran.append("second snapshot"); });

    EXPECT_TRUE(interpreter.handle("snapshot:/x:y"));
    EXPECT_TRUE(interpreter.handle("snap"));
    EXPECT_EQ(ran, QStringList({"snapshot=/x:y", "snap="}));

    // Case, spaces and prefixes all count: none of these names exists.
    StderrCapture err;
    ran.clear();
    for (const char* line :
        {"Snapshot:/x", " snapshot:/x", "snapshot :/x", "snapshots", "sna", "::", "snapshot\r"})
        EXPECT_FALSE(interpreter.handle(QString::fromUtf8(line))) << line;
    EXPECT_TRUE(ran.isEmpty());
    ASSERT_EQ(StderrCapture::lines().size(), 7);
    EXPECT_EQ(StderrCapture::lines()[0], "Velmoratix debug: unknown command Snapshot:/x");
    EXPECT_EQ(StderrCapture::lines()[5], "Velmoratix debug: unknown command ::");
}

TEST(DebugInterpreter, ReportsAnUnknownLineVerbatim)
{
    StderrCapture err;
    DebugInterpreter interpreter;
    EXPECT_FALSE(interpreter.handle("%s%n%1 \"quoted\" : ü"));
    ASSERT_EQ(StderrCapture::lines().size(), 1);
    EXPECT_EQ(StderrCapture::lines()[0],
        QString::fromUtf8("Velmoratix debug: unknown command %s%n%1 \"quoted\" : ü"));
}

// A huge unknown line is echoed only in its first part, with its length, and never cut
// inside a character.
TEST(DebugInterpreter, EchoesOnlyTheStartOfALongUnknownLine)
{
    const QString prefix = QStringLiteral("Velmoratix debug: unknown command ");
    struct Case {
        const char* name;
        QString line;
        QString shown;
    };
    const QString emoji = QString::fromUtf8("\U0001F600");
    const Case cases[] = {
        {"200 characters", QString(200, u'x'), QString(200, u'x')},
        {"20 MB", QString(20'000'000, u'x'),
            QString(200, u'x') + QStringLiteral("… (20000000 characters)")},
        {"a pair at the cut", QString(199, u'x') + emoji + QStringLiteral("tail"),
            QString(199, u'x') + QStringLiteral("… (205 characters)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StderrCapture err;
        EXPECT_FALSE(DebugInterpreter().handle(c.line));
        ASSERT_EQ(StderrCapture::lines().size(), 1);
        EXPECT_EQ(StderrCapture::lines()[0], prefix + c.shown);
    }
}

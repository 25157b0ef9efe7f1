#include "platform/Autostart.h"

#include "core/AtomicFile.h"
#include "platform/DesktopEntries.h"
#include "platform/linux/XdgAutostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{
// The writer the program hands in.
bool writeAtomically(const QString& path, const QByteArray& bytes)
{
    return AtomicFile::write(path, bytes, AtomicFile::Access::Visible);
}
} // namespace

TEST(Autostart, ExecValueQuotesAndEscapesAsDesktopEntriesRequire)
{
    struct Case {
        QStringList arguments;
        QString value;
    };
    const Case cases[] = {
        {{"/usr/bin/velmoratix"}, "/usr/bin/velmoratix"},
        {{"/opt/My Apps/velmoratix"}, R"("/opt/My Apps/velmoratix")"},
        // Inside quotes, ", `, $ and \ are escaped; the file's own escaping then doubles
        // every backslash, so one backslash of the path is four in the file.
        {{R"(/home/a"b/v)"}, R"("/home/a\\"b/v")"},
        {{"/home/$USER/v"}, R"("/home/\\$USER/v")"},
        {{"/home/a`b/v"}, R"("/home/a\\`b/v")"},
        {{R"(/home/a\b/v)"}, R"("/home/a\\\\b/v")"},
        {{"/home/it's/v"}, R"("/home/it's/v")"},
        {{"/home/a;b&c|d/v"}, R"("/home/a;b&c|d/v")"},
        // "%" would start a field code.
        {{"/home/100%/v"}, "/home/100%%/v"},
        {{"/home/a b%/v"}, R"("/home/a b%%/v")"},
        {{"/home/tab\there/v"}, R"("/home/tab\there/v")"},
        {{"/usr/bin/v", "--flag", ""}, R"(/usr/bin/v --flag "")"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Autostart::execValue(c.arguments), c.value)
            << c.arguments.join('|').toStdString();
}

TEST(Autostart, EntryIsWrittenReadBackAndRemoved)
{
    QTemporaryDir home;
    const QString dir = home.filePath("config/autostart");
    const QString program = "/opt/My Apps/velmoratix";
    XdgAutostart autostart(dir, program, writeAtomically);
    EXPECT_FALSE(autostart.isEnabled());
    // Removing what is not there succeeds.
    EXPECT_TRUE(autostart.setEnabled(false));

    ASSERT_TRUE(autostart.setEnabled(true));
    EXPECT_TRUE(autostart.isEnabled());
    EXPECT_EQ(autostart.entryPath(), dir + "/velmoratix.desktop");
    // A desktop reading the entry gets the program back, quotes and all.
    const auto entry = DesktopEntries::parse(autostart.entryPath(), "velmoratix", "C");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->name, "Velmoratix");
    EXPECT_EQ(entry->exec, R"("/opt/My Apps/velmoratix")");

    ASSERT_TRUE(autostart.setEnabled(false));
    EXPECT_FALSE(QFile::exists(autostart.entryPath()));
    EXPECT_FALSE(autostart.isEnabled());
}

TEST(Autostart, SwitchedOffEntriesAndFailuresReadAsOff)
{
    QTemporaryDir home;
    XdgAutostart autostart(home.filePath("autostart"), "/usr/bin/velmoratix", writeAtomically);
    ASSERT_TRUE(autostart.setEnabled(true));
    QFile f(autostart.entryPath());
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("Hidden=true\n");
    f.close();
    EXPECT_FALSE(autostart.isEnabled());

    // The folder cannot be made: a file stands where it should be.
    QFile blocker(home.filePath("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    XdgAutostart blocked(
        home.filePath("blocked/autostart"), "/usr/bin/velmoratix", writeAtomically);
    EXPECT_FALSE(blocked.setEnabled(true));
    EXPECT_FALSE(blocked.isEnabled());
}

TEST(Autostart, ALinkAtTheEntryIsReplacedAndItsTargetLeftAlone)
{
    QTemporaryDir home;
    const QString dir = home.filePath("autostart");
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString target = home.filePath("dotfiles/keep.desktop");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(target).path()));
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.write("someone else's file\n");
    kept.close();
    XdgAutostart autostart(dir, "/usr/bin/velmoratix", writeAtomically);
    ASSERT_TRUE(QFile::link(target, autostart.entryPath()));

    ASSERT_TRUE(autostart.setEnabled(true));
    EXPECT_FALSE(QFileInfo(autostart.entryPath()).isSymLink());
    EXPECT_TRUE(autostart.isEnabled());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "someone else's file\n");
    kept.close();

    // Switching off removes the entry, not the file a link would lead to.
    ASSERT_TRUE(QFile::remove(autostart.entryPath()));
    ASSERT_TRUE(QFile::link(target, autostart.entryPath()));
    ASSERT_TRUE(autostart.setEnabled(false));
    EXPECT_FALSE(QFileInfo::exists(autostart.entryPath()));
    EXPECT_TRUE(QFileInfo::exists(target));
}

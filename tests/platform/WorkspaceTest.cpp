#include "platform/Workspace.h"

#include "platform/DesktopEntries.h"

#include <gtest/gtest.h>

TEST(Workspace, OnlyWebAndMailAddressesOpen)
{
    struct Case {
        const char* url;
        bool opens;
    };
    const Case cases[] = {
        {"https://example.com/a", true},
        {"http://example.com", true},
        {"HTTPS://EXAMPLE.COM", true},
        {"mailto:me@example.com", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"smb://server/share", false},
        {"example.com", false},
        {"x-apple.systempreferences:", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Workspace::isOpenableAddress(QUrl(c.url)), c.opens) << c.url;
}

TEST(Workspace, ExecLinesBecomeArgumentLists)
{
    DesktopEntry entry;
    entry.name = "Text Editor";
    entry.path = "/usr/share/applications/editor.desktop";
    entry.icon = "editor";
    struct Case {
        QString exec;
        std::optional<QStringList> args;
    };
    const Case cases[] = {
        {"gedit %U", QStringList{"gedit"}},
        {"/usr/bin/app --new-window %f", QStringList{"/usr/bin/app", "--new-window"}},
        // Quoted arguments keep their blanks, and escapes inside quotes are undone.
        {R"("/opt/My App/run" --title "a \"b\" \\ c")",
            QStringList{"/opt/My App/run", "--title", R"(a "b" \ c)"}},
        {"app %i --caption %c", QStringList{"app", "--icon", "editor", "--caption", "Text Editor"}},
        {"app --file=%k 100%%",
            QStringList{"app", "--file=/usr/share/applications/editor.desktop", "100%"}},
        // A shell's characters are nothing special: no shell ever runs the line.
        {"app ;rm -rf $HOME", QStringList{"app", ";rm", "-rf", "$HOME"}},
        {R"(app "unclosed)", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const Case& c : cases) {
        entry.exec = c.exec;
        EXPECT_EQ(Workspace::execArguments(entry), c.args) << c.exec.toStdString();
    }
}

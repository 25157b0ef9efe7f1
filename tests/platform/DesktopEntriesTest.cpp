#include "platform/DesktopEntries.h"

#include "platform/FrontApplication.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

void writeFile(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

} // namespace

TEST(DesktopEntries, ParsesLocalisedNamesAndSkipsWhatIsNotAnApplication)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("a.desktop"),
        "# comment\n[Desktop Entry]\nType=Application\nName=Files\nName[vi]=Tệp\n"
        "Name[vi_VN]=Tệp tin\nIcon=folder\nExec=nautilus %U\nStartupWMClass=Nautilus\n"
        "[Desktop Action new]\nName=Ignored\n");
    auto e = DesktopEntries::parse(dir.filePath("a.desktop"), "a", "vi_VN");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->name, "Tệp tin");
    EXPECT_EQ(e->appId(), "Nautilus");
    EXPECT_EQ(DesktopEntries::parse(dir.filePath("a.desktop"), "a", "vi_CH")->name, "Tệp");
    EXPECT_EQ(DesktopEntries::parse(dir.filePath("a.desktop"), "a", "de_DE")->name, "Files");

    writeFile(dir.filePath("b.desktop"), "[Desktop Entry]\nType=Link\nName=Web\n");
    writeFile(
        dir.filePath("c.desktop"), "[Desktop Entry]\nType=Application\nName=Gone\nHidden=true\n");
    writeFile(
        dir.filePath("d.desktop"), "[Desktop Entry]\nType=Application\nName=Tab\\sStop\\\\x\n");
    EXPECT_FALSE(DesktopEntries::parse(dir.filePath("b.desktop"), "b", "C"));
    EXPECT_FALSE(DesktopEntries::parse(dir.filePath("c.desktop"), "c", "C"));
    EXPECT_FALSE(DesktopEntries::parse(dir.filePath("missing.desktop"), "m", "C"));
    EXPECT_EQ(DesktopEntries::parse(dir.filePath("d.desktop"), "d", "C")->name, "Tab Stop\\x");
}

TEST(DesktopEntries, FindsByWmClassThenIdAndEarlierFoldersShadowLaterOnes)
{
    QTemporaryDir user, system;
    writeFile(system.filePath("org.gnome.gedit.desktop"),
        "[Desktop Entry]\nType=Application\nName=System Gedit\n");
    writeFile(user.filePath("org.gnome.gedit.desktop"),
        "[Desktop Entry]\nType=Application\nName=My Gedit\n");
    writeFile(system.filePath("vendor/term.desktop"),
        "[Desktop Entry]\nType=Application\nName=Terminal\nStartupWMClass=XTerm\n");

    DesktopEntries entries({user.path(), system.path()});
    EXPECT_EQ(entries.findByAppId("xterm")->name, "Terminal");
    EXPECT_EQ(entries.findByAppId("xterm")->id, "vendor-term");
    EXPECT_EQ(entries.findByAppId("org.gnome.gedit")->name, "My Gedit");
    EXPECT_EQ(entries.findByAppId("Gedit")->name, "My Gedit"); // last part of a reverse-DNS id
    EXPECT_FALSE(entries.findByAppId("nothing"));
    EXPECT_FALSE(entries.findByAppId(""));
    EXPECT_EQ(entries.all().size(), 2);
}

// A dotted id that is no reverse-DNS name carries a version in its last part, which names
// no program: it is matched whole.
TEST(DesktopEntries, AVersionedIdIsMatchedWhole)
{
    QTemporaryDir dir;
    for (const char* id : {"python3.11", "display-im6.q16", "org.xfce.mousepad"}) {
        writeFile(dir.filePath(QStringLiteral("%1.desktop").arg(id)),
            QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\n").arg(id).toUtf8());
    }
    DesktopEntries entries({dir.path()});
    EXPECT_EQ(entries.findByAppId("python3.11")->id, "python3.11");
    EXPECT_EQ(entries.findByAppId("Display-IM6.q16")->id, "display-im6.q16");
    EXPECT_EQ(entries.findByAppId("mousepad")->id, "org.xfce.mousepad");
    EXPECT_FALSE(entries.findByAppId("11"));
    EXPECT_FALSE(entries.findByAppId("q16"));
    EXPECT_EQ(entries.namesOf({"11", "q16"}).join(u' ').toStdString(), "11 q16");
    EXPECT_EQ(entries.namesOf({"Mousepad"}).join(u' ').toStdString(), "Mousepad org.xfce.mousepad");
}

// A program that ships a hidden entry beside its own, with the same window class (an URL
// handler, as Visual Studio Code's), is named by the entry shown in the menus, whichever
// folder lists it first.
TEST(DesktopEntries, AHiddenEntryBesideAShownOneLeavesTheShownOneTheName)
{
    QTemporaryDir user, system;
    writeFile(user.filePath("code-url-handler.desktop"),
        "[Desktop Entry]\nType=Application\nName=Visual Studio Code - URL Handler\n"
        "NoDisplay=true\nStartupWMClass=Code\n");
    writeFile(system.filePath("code.desktop"),
        "[Desktop Entry]\nType=Application\nName=Visual Studio Code\nStartupWMClass=Code\n");
    DesktopEntries entries({user.path(), system.path()});
    EXPECT_EQ(entries.findByAppId("Code")->id, "code");
    EXPECT_EQ(
        FrontApplication::fromWindowClass("code", "Code", entries).name, "Visual Studio Code");
    // Hidden alone, it is still the one the class names, and gives no name.
    writeFile(user.filePath("helper.desktop"),
        "[Desktop Entry]\nType=Application\nName=Helper Tool\nNoDisplay=true\n"
        "StartupWMClass=HelperTool\n");
    DesktopEntries withHelper({user.path(), system.path()});
    EXPECT_EQ(withHelper.findByAppId("HelperTool")->id, "helper");
    EXPECT_EQ(
        FrontApplication::fromWindowClass("helper", "HelperTool", withHelper).name, "HelperTool");
}

// The names a process of a script goes by that are its interpreter's or its shell's.
TEST(FrontApplication, KnowsAnInterpreterOrAShellByItsName)
{
    for (const char* name : {"python3", "python3.11", "Python", "pypy3", "perl", "perl5.36.0",
             "ruby3.1", "node", "nodejs", "java", "sh", "bash", "dash", "zsh", "fish", "lua5.4",
             "tclsh8.6", "php8.2", "gjs", "env", "busybox"})
        EXPECT_TRUE(FrontApplication::isInterpreter(name)) << name;
    for (const char* name : {"", "traynote", "copy.py", "python-notes", "shotwell", "bashful",
             "shutter", "nodepad", "javaws-launcher", "Mousepad", "display-im6.q16", "xclip"})
        EXPECT_FALSE(FrontApplication::isInterpreter(name)) << name;
}

TEST(DesktopEntries, AnExclusionListNamesAWindowByAnyOfItsApplicationsNames)
{
    QTemporaryDir dir;
    // As Debian ships them: an id unlike the window's class, a StartupWMClass unlike the
    // id, and an entry without either that names nothing.
    writeFile(dir.filePath("org.xfce.mousepad.desktop"),
        "[Desktop Entry]\nType=Application\nName=Mousepad\n");
    writeFile(dir.filePath("org.gnome.Terminal.desktop"),
        "[Desktop Entry]\nType=Application\nName=Terminal\nStartupWMClass=Gnome-terminal\n");
    writeFile(dir.filePath("libreoffice-writer.desktop"),
        "[Desktop Entry]\nType=Application\nName=Writer\nStartupWMClass=libreoffice-writer\n");
    writeFile(dir.filePath("libreoffice-calc.desktop"),
        "[Desktop Entry]\nType=Application\nName=Calc\nStartupWMClass=libreoffice-calc\n");
    DesktopEntries entries({dir.path()});

    struct Case {
        const char* stored;
        const char* instance;
        const char* windowClass;
        bool listed;
    };
    const Case cases[] = {
        {"org.xfce.mousepad", "mousepad", "Mousepad", true}, // desktop id vs. WM_CLASS
        {"ORG.XFCE.MOUSEPAD", "mousepad", "Mousepad", true},
        {"Mousepad", "mousepad", "Mousepad", true}, // a list stored by window class
        {"mousepad", "other", "Mousepad", true},
        {"org.gnome.Terminal", "gnome-terminal-server", "Gnome-terminal", true},
        {"gnome-terminal", "gnome-terminal-server", "Gnome-terminal", true},
        {"libreoffice-writer", "libreoffice", "libreoffice-writer", true},
        {"libreoffice-writer", "libreoffice", "libreoffice-calc", false},
        {"org.xfce.mousepad", "xterm", "XTerm", false},
        {"org.gnome.Terminal", "mousepad", "Mousepad", false},
        {"", "mousepad", "Mousepad", false},
        {"VxExcluded", "vxprobe", "VxExcluded", true}, // no entry at all
        {"VxExcluded", "vxexcluded", "VxAllowed", true},
        {"VxExcluded", "vxprobe", "VxAllowed", false},
    };
    for (const Case& c : cases) {
        const FrontApp app = FrontApplication::fromWindowClass(c.instance, c.windowClass, entries);
        EXPECT_EQ(app.isListedIn({"unrelated", c.stored}), c.listed)
            << c.stored << " vs. " << c.instance << "/" << c.windowClass;
    }
    const FrontApp mousepad = FrontApplication::fromWindowClass("mousepad", "Mousepad", entries);
    EXPECT_EQ(mousepad.id, "Mousepad");
    EXPECT_EQ(mousepad.name, "Mousepad");
    EXPECT_FALSE(mousepad.isListedIn({}));
}

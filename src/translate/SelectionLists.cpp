#include "SelectionLists.h"

namespace SelectionLists
{

namespace
{

bool listed(const QList<Entry>& entries, const QString& value, Qt::CaseSensitivity cs)
{
    if (value.isEmpty())
        return false;
    for (const Entry& entry : entries) {
        if (entry.linuxIds.contains(value, cs))
            return true;
    }
    return false;
}

} // namespace

const QList<Entry>& secureApplications()
{
    static const QList<Entry> entries{
        {"com.apple.loginwindow",
            {"lightdm-gtk-greeter", "slick-greeter", "gdm", "sddm-greeter", "kscreenlocker_greet",
                "i3lock", "xsecurelock", "light-locker", "gnome-screensaver",
                "cinnamon-screensaver", "mate-screensaver", "xfce4-screensaver", "xlock"}},
        {"com.apple.SecurityAgent",
            {"polkit-gnome-authentication-agent-1", "polkit-kde-authentication-agent-1",
                "polkit-mate-authentication-agent-1", "lxpolkit", "xfce-polkit", "gcr-prompter",
                "pinentry", "pinentry-gtk-2", "pinentry-gnome3", "pinentry-qt", "ssh-askpass",
                "gnome-ssh-askpass", "ksshaskpass", "x11-ssh-askpass"}},
        {"com.apple.ScreenSaver.Engine", {"xscreensaver"}},
        {"com.apple.Passwords",
            {"keepassxc", "keepass2", "bitwarden", "1password", "enpass", "qtpass", "gopass"}},
        {"com.apple.keychainaccess",
            {"seahorse", "org.gnome.seahorse.application", "kwalletmanager5", "kwalletmanager"}},
    };
    return entries;
}

const QList<Entry>& noCopyApplications()
{
    static const QList<Entry> entries{
        {"com.apple.finder",
            {"nautilus", "org.gnome.nautilus", "thunar", "nemo", "caja", "dolphin", "pcmanfm",
                "pcmanfm-qt", "spacefm", "krusader"}},
        {"com.apple.dock",
            {"plank", "docky", "cairo-dock", "xfce4-panel", "lxpanel", "mate-panel", "plasmashell",
                "tint2", "polybar", "gnome-shell", "trayer", "lxqt-panel"}},
        {"com.apple.systemuiserver", {"xfdesktop", "nemo-desktop", "desktop_window"}},
        // No macOS counterpart: a terminal takes Ctrl+C as an interrupt.
        {"",
            {"xterm", "uxterm", "urxvt", "rxvt", "gnome-terminal", "gnome-terminal-server",
                "org.gnome.terminal", "org.gnome.console", "kgx", "konsole", "xfce4-terminal",
                "lxterminal", "mate-terminal", "terminator", "tilix", "alacritty", "kitty",
                "st-256color", "foot", "org.wezfurlong.wezterm", "qterminal", "sakura", "guake",
                "yakuake", "tilda", "terminology", "eterm", "termite", "cool-retro-term"}},
    };
    return entries;
}

const QList<Entry>& nonTextRoles()
{
    static const QList<Entry> entries{
        {"AXButton", {"push button"}},
        {"AXImage", {"image", "icon"}},
        {"AXToolbar", {"tool bar"}},
        {"AXScrollBar", {"scroll bar"}},
        {"AXMenuBar", {"menu bar"}},
        {"AXMenuBarItem", {"menu", "menu item"}},
        {"AXTabGroup", {"page tab list", "page tab"}},
        {"AXRadioButton", {"radio button"}},
        {"AXCheckBox", {"check box"}},
        {"AXSlider", {"slider"}},
        {"AXSplitter", {"split pane", "separator"}},
        {"AXDockItem", {}},
        {"AXPopUpButton", {"combo box", "push button menu"}},
        {"AXDisclosureTriangle", {"toggle button"}},
        {"AXIncrementor", {"spin button"}},
        {"AXColorWell", {"color chooser"}},
    };
    return entries;
}

bool matches(const QList<Entry>& entries, const QString& appId)
{
    return listed(entries, appId, Qt::CaseInsensitive);
}

bool isSecure(const QString& appId)
{
    return matches(secureApplications(), appId);
}

bool isNoCopy(const QString& appId)
{
    return matches(noCopyApplications(), appId);
}

bool isNonTextRole(const QString& role)
{
    return listed(nonTextRoles(), role, Qt::CaseSensitive);
}

} // namespace SelectionLists

#include "translate/SelectionLists.h"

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
        {{"lightdm-gtk-greeter", "slick-greeter", "gdm", "sddm-greeter", "kscreenlocker_greet",
            "i3lock", "xsecurelock", "light-locker", "gnome-screensaver", "cinnamon-screensaver",
            "mate-screensaver", "xfce4-screensaver", "xlock"}},
        {{"polkit-gnome-authentication-agent-1", "polkit-kde-authentication-agent-1",
            "polkit-mate-authentication-agent-1", "lxpolkit", "xfce-polkit", "gcr-prompter",
            "pinentry", "pinentry-gtk-2", "pinentry-gnome3", "pinentry-qt", "ssh-askpass",
            "gnome-ssh-askpass", "ksshaskpass", "x11-ssh-askpass"}},
        {{"xscreensaver"}},
        {{"keepassxc", "keepass2", "bitwarden", "1password", "enpass", "qtpass", "gopass"}},
        {{"seahorse", "org.gnome.seahorse.application", "kwalletmanager5", "kwalletmanager"}},
    };
    return entries;
}

const QList<Entry>& selectionTerminals()
{
    static const QList<Entry> entries{
        {{"xterm", "uxterm", "urxvt", "rxvt", "eterm"}},
    };
    return entries;
}

const QList<Entry>& terminals()
{
    static const QList<Entry> entries = selectionTerminals()
        + QList<Entry>{
            {{"gnome-terminal", "gnome-terminal-server", "org.gnome.terminal", "org.gnome.console",
                "kgx", "konsole", "xfce4-terminal", "lxterminal", "mate-terminal", "terminator",
                "tilix", "alacritty", "kitty", "st-256color", "foot", "org.wezfurlong.wezterm",
                "qterminal", "sakura", "guake", "yakuake", "tilda", "terminology", "termite",
                "cool-retro-term"}},
        };
    return entries;
}

const QList<Entry>& noCopyApplications()
{
    // A terminal takes Ctrl+C as an interrupt.
    static const QList<Entry> entries = QList<Entry>{
        {{"nautilus", "org.gnome.nautilus", "thunar", "nemo", "caja", "dolphin", "pcmanfm",
            "pcmanfm-qt", "spacefm", "krusader"}},
        {{"plank", "docky", "cairo-dock", "xfce4-panel", "lxpanel", "mate-panel", "plasmashell",
            "tint2", "polybar", "gnome-shell", "trayer", "lxqt-panel"}},
        {{"xfdesktop", "nemo-desktop", "desktop_window"}},
    } + terminals();
    return entries;
}

const QList<Entry>& nonTextRoles()
{
    static const QList<Entry> entries{
        {{"push button"}},
        {{"image", "icon"}},
        {{"tool bar"}},
        {{"scroll bar"}},
        {{"menu bar"}},
        {{"menu", "menu item"}},
        {{"page tab list", "page tab"}},
        {{"radio button"}},
        {{"check box"}},
        {{"slider"}},
        {{"split pane", "separator"}},
        {{}},
        {{"combo box", "push button menu"}},
        {{"toggle button"}},
        {{"spin button"}},
        {{"color chooser"}},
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

bool isTerminal(const QString& appId)
{
    return matches(terminals(), appId);
}

bool pastesSelection(const QString& appId)
{
    return matches(selectionTerminals(), appId);
}

bool isNonTextRole(const QString& role)
{
    return listed(nonTextRoles(), role, Qt::CaseSensitive);
}

} // namespace SelectionLists

#pragma once

#include <QString>
#include <QStringList>
#include <memory>

// Whether the program starts by itself when the user logs in. On Linux desktops that is
// an entry in the XDG autostart folder.
class Autostart
{
public:
    virtual ~Autostart() = default;
    static Autostart& shared();
    // The implementation for this system. The services object makes the one instance
    // and owns it; shared() finds it.
    static std::unique_ptr<Autostart> create();

    // Only a registered entry that is not switched off counts as on.
    virtual bool isEnabled() = 0;
    // Registers (true) or removes (false) the entry; false when that could not be done,
    // and the state is then what it was.
    virtual bool setEnabled(bool enabled) = 0;

    // The Exec value of a desktop entry that runs `arguments` (the program first): each
    // argument quoted where the Desktop Entry rules require it, "%" doubled, and the whole
    // escaped as a string value of the file.
    static QString execValue(const QStringList& arguments);
};

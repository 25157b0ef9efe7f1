#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// Whether the program starts by itself when the user logs in. On Linux desktops that is
// an entry in the XDG autostart folder. Both calls touch the disk: the settings window
// makes its changes on a worker, and an implementation may be called from any thread.
class Autostart
{
public:
    // Puts a whole file at `path` in one step, replacing whatever had the name (a link
    // included, never written through); false when that failed. The program hands in its
    // one atomic writer.
    using FileWriter = std::function<bool(const QString& path, const QByteArray& bytes)>;

    virtual ~Autostart() = default;
    static Autostart& shared();
    // The implementation for this system, writing its entry through `write`. The services
    // object makes the one instance and owns it; shared() finds it.
    static std::unique_ptr<Autostart> create(FileWriter write);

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

#pragma once

#include "platform/Autostart.h"

// The entry velmoratix.desktop in the XDG autostart folder, which starts the executable
// by its absolute path. Holds nothing that changes: safe on any thread.
class XdgAutostart final : public Autostart
{
public:
    XdgAutostart(QString autostartDir, QString executable, FileWriter write);

    QString entryPath() const;

    bool isEnabled() override;
    bool setEnabled(bool enabled) override;

private:
    QString dir_;
    QString executable_;
    FileWriter write_;
};

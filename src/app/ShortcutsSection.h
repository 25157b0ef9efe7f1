#pragma once

#include <QGroupBox>

class GlobalHotKeys;
class QPushButton;
class Shortcuts;

// The global shortcuts: a recorder row per action, the fixed keys of the notch as hints,
// and a restore button in the header while any combination differs from the defaults.
class ShortcutsSection : public QGroupBox
{
    Q_OBJECT

public:
    ShortcutsSection(Shortcuts& shortcuts, GlobalHotKeys& hotKeys, QWidget* parent = nullptr);

    QPushButton* restoreButton() const { return restore_; }

private:
    void refreshHeader();

    Shortcuts& shortcuts_;
    QPushButton* restore_ = nullptr;
};

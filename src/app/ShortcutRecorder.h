#pragma once

#include "core/ShortcutAction.h"

#include <QWidget>

class GlobalHotKeys;
class QKeyEvent;
class QLabel;
class QPushButton;
class QToolButton;
class Shortcuts;

// The row through which the user changes one action's hot key: a click on the key cap
// starts listening, and the next key press is saved, refused with a note, switches the
// action off (Backspace, Delete) or cancels (Esc). While it listens the global hot keys
// are released so that their keys reach it.
class ShortcutRecorder : public QWidget
{
    Q_OBJECT

public:
    explicit ShortcutRecorder(ShortcutAction action, QWidget* parent = nullptr);
    // Tests pass their own store and hot keys.
    ShortcutRecorder(
        ShortcutAction action, Shortcuts& store, GlobalHotKeys& hotKeys, QWidget* parent = nullptr);
    ~ShortcutRecorder() override;

    ShortcutAction action() const { return action_; }
    bool isRecording() const { return recording_; }

    void startRecording();
    void stopRecording();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void handleKey(const QKeyEvent* event);
    void setNote(const QString& text);
    void resetToDefault();
    void refresh();

    ShortcutAction action_;
    Shortcuts& store_;
    GlobalHotKeys& hotKeys_;
    bool recording_ = false;
    QLabel* title_;
    QLabel* note_;
    QLabel* heldElsewhere_;
    QPushButton* keyCap_;
    QToolButton* reset_;
};

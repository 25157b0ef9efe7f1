#pragma once

#include <QObject>

class QWidget;

// Drop-downs and number fields on a page that scrolls take the mouse wheel only once they
// have the keyboard, as desktop programs do: until then a turn of the wheel over them
// scrolls the page and changes nothing. Clicking or tabbing into one gives it the wheel;
// the keyboard a window gives its first control on opening does not.
class WheelFocus : public QObject
{
    Q_OBJECT

public:
    // Guards every combo box and spin box inside `root` made so far.
    static void guard(QWidget* root);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};

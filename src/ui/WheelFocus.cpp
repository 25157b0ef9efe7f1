#include "ui/WheelFocus.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QWidget>

void WheelFocus::guard(QWidget* root)
{
    auto* filter = new WheelFocus(root);
    QList<QWidget*> controls;
    for (QComboBox* combo : root->findChildren<QComboBox*>())
        controls.append(combo);
    for (QAbstractSpinBox* spin : root->findChildren<QAbstractSpinBox*>())
        controls.append(spin);
    for (QWidget* control : controls) {
        // Without this, the wheel itself would hand them the keyboard first.
        control->setFocusPolicy(Qt::StrongFocus);
        control->installEventFilter(filter);
    }
}

bool WheelFocus::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel && !static_cast<QWidget*>(watched)->hasFocus()) {
        // Left unaccepted, the turn goes on to the page under the control.
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

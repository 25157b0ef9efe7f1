#include "ui/WheelFocus.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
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

namespace
{
// Set while the user has put the keyboard on the control, by a click or a tab.
constexpr char kChosen[] = "vxWheelChosen";
} // namespace

bool WheelFocus::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::FocusIn: {
        // The keyboard the window hands its first control on opening is not the user's
        // choice: scrolling the page at once would change that control too.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason
            || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason)
            watched->setProperty(kChosen, true);
        break;
    }
    case QEvent::FocusOut: {
        // Another window, or the control's own list, takes the keyboard only for a while.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            watched->setProperty(kChosen, false);
        break;
    }
    case QEvent::Wheel:
        if (!static_cast<QWidget*>(watched)->hasFocus() || !watched->property(kChosen).toBool()) {
            // Left unaccepted, the turn goes on to the page under the control.
            event->ignore();
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

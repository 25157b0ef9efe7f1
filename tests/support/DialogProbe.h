#pragma once

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QRect>
#include <QString>
#include <vector>

// Stands in for the user in front of the dialogs the code under test opens: notes each
// dialog as it shows (the window it belongs to, where it stands) and cancels it, as Esc
// would, once its own event loop runs.
class DialogProbe : public QObject
{
public:
    struct Shown {
        QString type;
        // The window of the dialog's parent; none for a dialog of no window.
        QPointer<QWidget> owner;
        QRect frame;
        QRect ownerFrame;
    };

    DialogProbe() { qApp->installEventFilter(this); }
    ~DialogProbe() override { qApp->removeEventFilter(this); }

    const std::vector<Shown>& shown() const { return shown_; }

    // How far the dialog's centre lies from its owner's, in pixels along each axis.
    static int offCentre(const Shown& s)
    {
        const QPoint d = s.frame.center() - s.ownerFrame.center();
        return std::max(std::abs(d.x()), std::abs(d.y()));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (event->type() == QEvent::Show && dialog && dialog->isWindow()) {
            // Noted once its own loop runs, where it has settled its size and place.
            QMetaObject::invokeMethod(
                dialog,
                [this, dialog] {
                    QWidget* parent = dialog->parentWidget();
                    QWidget* owner = parent ? parent->window() : nullptr;
                    shown_.push_back({QString::fromLatin1(dialog->metaObject()->className()), owner,
                        dialog->geometry(), owner ? owner->geometry() : QRect()});
                    dialog->reject();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::vector<Shown> shown_;
};

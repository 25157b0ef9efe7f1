#pragma once

#include <QObject>

// Whether the translation popup is pinned: a pinned popup stays open when the user
// clicks elsewhere. Shared by the popup's controller and its view. Main thread only.
class PopupState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool pinned READ pinned WRITE setPinned NOTIFY pinnedChanged)

public:
    explicit PopupState(QObject* parent = nullptr)
        : QObject(parent)
    {
    }

    bool pinned() const { return pinned_; }
    void setPinned(bool pinned);

signals:
    void pinnedChanged(bool pinned);

private:
    bool pinned_ = false;
};

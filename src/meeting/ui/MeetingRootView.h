#pragma once

#include "meeting/ui/MeetingUI.h"

#include <QStackedWidget>

class MeetingControl;

// The meeting window's content: one page per mode (setup, live, review), the one the
// mode names in front. It switches to the live page when a recording starts, whatever
// was shown; the review after a stop comes from the finish hook.
class MeetingRootView : public QStackedWidget
{
    Q_OBJECT

public:
    MeetingRootView(MeetingUI& ui, MeetingControl& control, QWidget* parent = nullptr);

    // The page of a kind of mode; the setup, live and review views fill them.
    QWidget* page(MeetingUI::Mode::Kind kind) const;
    // The meeting the review page is showing; null outside a review.
    QUuid reviewedMeeting() const { return reviewed_; }

signals:
    // The review page now shows this meeting.
    void reviewChanged(const QUuid& meeting);

private:
    void showMode(const MeetingUI::Mode& mode);

    MeetingUI& ui_;
    QWidget* setup_;
    QWidget* live_;
    QWidget* review_;
    QUuid reviewed_;
    bool setupMade_ = false;
    bool liveMade_ = false;
};

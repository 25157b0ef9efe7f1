#include "meeting/ui/MeetingRootView.h"

#include "meeting/ui/MeetingControl.h"

namespace
{
QWidget* emptyPage(const char* name, QWidget* parent)
{
    auto* page = new QWidget(parent);
    page->setObjectName(QLatin1String(name));
    return page;
}
} // namespace

MeetingRootView::MeetingRootView(MeetingUI& ui, MeetingControl& control, QWidget* parent)
    : QStackedWidget(parent)
    , setup_(emptyPage("meetingSetupPage", this))
    , live_(emptyPage("meetingLivePage", this))
    , review_(emptyPage("meetingReviewPage", this))
{
    addWidget(setup_);
    addWidget(live_);
    addWidget(review_);
    showMode(ui.mode());
    connect(&ui, &MeetingUI::modeChanged, this, &MeetingRootView::showMode);
    // Only changes count, not the phase the recorder is in when the window first shows.
    connect(&control, &MeetingControl::phaseChanged, this, [&ui](MeetingControl::Phase phase) {
        if (phase == MeetingControl::Phase::starting || phase == MeetingControl::Phase::recording)
            ui.setMode(MeetingUI::Mode::live());
    });
}

QWidget* MeetingRootView::page(MeetingUI::Mode::Kind kind) const
{
    switch (kind) {
    case MeetingUI::Mode::Kind::review:
        return review_;
    case MeetingUI::Mode::Kind::live:
        return live_;
    case MeetingUI::Mode::Kind::setup:
        break;
    }
    return setup_;
}

void MeetingRootView::showMode(const MeetingUI::Mode& mode)
{
    const QUuid reviewed = mode.kind == MeetingUI::Mode::Kind::review ? mode.meeting : QUuid();
    if (reviewed != reviewed_) {
        reviewed_ = reviewed;
        emit reviewChanged(reviewed_);
    }
    setCurrentWidget(page(mode.kind));
}

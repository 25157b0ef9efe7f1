#include "meeting/ui/MeetingUI.h"

#include "meeting/ui/MeetingControl.h"
#include "meeting/ui/MeetingPanel.h"

namespace
{
MeetingUI* theMeetingUI = nullptr;
}

MeetingUI::MeetingUI(
    MeetingControl& control, QSettings& settings, PanelWindowHints& hints, QObject* parent)
    : QObject(parent)
    , control_(control)
    , settings_(settings)
    , hints_(hints)
{
    Q_ASSERT(!theMeetingUI);
    theMeetingUI = this;
    connect(&control_, &MeetingControl::phaseChanged, this, &MeetingUI::followStart);
}

MeetingUI::~MeetingUI()
{
    delete panel_.data();
    if (theMeetingUI == this)
        theMeetingUI = nullptr;
}

MeetingUI* MeetingUI::find()
{
    return theMeetingUI;
}

MeetingPanel* MeetingUI::panel() const
{
    return panel_;
}

void MeetingUI::setMode(const Mode& mode)
{
    if (mode == mode_)
        return;
    mode_ = mode;
    emit modeChanged(mode_);
}

void MeetingUI::show(std::optional<Mode> mode)
{
    if (!hookInstalled_) {
        control_.setFinishHook([this](const QUuid& meeting) { openReview(meeting); });
        hookInstalled_ = true;
    }

    if (mode && mode->kind == Mode::Kind::review && control_.phase() != MeetingControl::Phase::idle
        && pages_.recording && pages_.recording(mode->meeting))
        mode = Mode::live();
    if (mode)
        setMode(*mode);
    else if (control_.phase() != MeetingControl::Phase::idle)
        setMode(Mode::live());
    else if (mode_.kind == Mode::Kind::live)
        setMode(Mode::setup());
    // Idle on the setup or a review: that screen again.

    if (mode_.kind == Mode::Kind::setup)
        control_.refreshSourceApp();

    if (!panel_)
        panel_ = new MeetingPanel(*this, control_, settings_, hints_);
    panel_->orderFrontAndActivate();
}

void MeetingUI::openReview(const QUuid& meeting)
{
    setMode(Mode::review(meeting));
    if (panel_)
        panel_->orderFront();
}

void MeetingUI::startMeeting()
{
    control_.refreshSourceApp();
    show(Mode::live());
    startMeetingRecording();
}

void MeetingUI::toggleMeeting()
{
    if (control_.phase() == MeetingControl::Phase::idle)
        startMeeting();
    else
        control_.stop();
}

void MeetingUI::stopMeeting()
{
    control_.stop();
}

void MeetingUI::startMeetingRecording()
{
    // Only a start from idle runs; in any other phase the recorder keeps what it does.
    awaitingStart_ = control_.phase() == MeetingControl::Phase::idle;
    control_.start();
    followStart();
}

void MeetingUI::followStart()
{
    if (!awaitingStart_)
        return;
    const auto phase = control_.phase();
    if (phase == MeetingControl::Phase::starting)
        return;
    awaitingStart_ = false;
    // Refused or failed: the setup explains why, not an empty live view.
    if (phase == MeetingControl::Phase::idle)
        setMode(Mode::setup());
}

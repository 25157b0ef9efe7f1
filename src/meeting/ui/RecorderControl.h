#pragma once

#include "meeting/ui/MeetingControl.h"

class MeetingPrefs;

// The meeting window's hold on the program's recorder and meeting settings.
class RecorderControl final : public MeetingControl
{
    Q_OBJECT

public:
    RecorderControl(MeetingRecorder& recorder, MeetingPrefs& prefs, QObject* parent = nullptr);

    Phase phase() const override { return recorder_.phase(); }
    void start() override { recorder_.start(); }
    void stop() override { recorder_.stop(); }
    void setFinishHook(FinishHook hook) override;
    void refreshSourceApp() override;

private:
    MeetingRecorder& recorder_;
    MeetingPrefs& prefs_;
};

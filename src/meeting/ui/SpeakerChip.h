#pragma once

#include "meeting/library/Meeting.h"
#include "ui/PaintedButton.h"

// A speaker of the review as a small card: the speaker's colour dot and name. A click
// renames the speaker everywhere.
class SpeakerChip : public PaintedButton
{
    Q_OBJECT

public:
    explicit SpeakerChip(const MeetingSpeaker& speaker, QWidget* parent = nullptr);

    const MeetingSpeaker& speaker() const { return speaker_; }
    QSize sizeHint() const override;

protected:
    void paintButton(QPainter& painter) override;

private:
    MeetingSpeaker speaker_;
};

#pragma once

#include "meeting/library/Meeting.h"
#include "ui/PaintedButton.h"

// A speaker of the review as a small card: the speaker's colour dot and name, cut with an
// ellipsis where it is long or the row is narrow, whole in the tooltip. A click renames
// the speaker everywhere.
class SpeakerChip : public PaintedButton
{
    Q_OBJECT

public:
    explicit SpeakerChip(const MeetingSpeaker& speaker, QWidget* parent = nullptr);

    const MeetingSpeaker& speaker() const { return speaker_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The name as the chip shows it at its width.
    QString shownName() const;

protected:
    void paintButton(QPainter& painter) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateToolTip();

    MeetingSpeaker speaker_;
};

#include "meeting/ui/PlaybackControls.h"

#include "core/TextLookup.h"
#include "meeting/library/Meeting.h"
#include "meeting/ui/MeetingPlayer.h"
#include "meeting/ui/Scrubber.h"
#include "ui/PlayPauseButton.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <algorithm>

PlaybackControls::PlaybackControls(MeetingPlayer& player, QWidget* parent)
    : QWidget(parent)
    , player_(player)
{
    auto* button = new PlayPauseButton(PlayPauseButton::small(), this);
    button->setToolTip(L("Nghe lại"));
    button->setPlaying(player.playing());
    playButton_ = button;

    timeLabel_ = new QLabel(this);
    timeLabel_->setFont(Theme::font(11, QFont::Normal, true));
    QPalette palette = timeLabel_->palette();
    palette.setColor(QPalette::WindowText, Theme::textDim());
    timeLabel_->setPalette(palette);

    // A meeting shorter than a second still gets a one-second bar.
    scrubber_ = new Scrubber(std::max(player.duration(), 1.0), this);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(playButton_);
    row->addWidget(timeLabel_);
    row->addWidget(scrubber_, 1);

    connect(playButton_, &QAbstractButton::clicked, &player_, &MeetingPlayer::toggle);
    connect(&player_, &MeetingPlayer::playingChanged, button, &PlayPauseButton::setPlaying);
    connect(&player_, &MeetingPlayer::timeChanged, this, &PlaybackControls::showTime);
    connect(scrubber_, &Scrubber::valueEdited, this, [this](double seconds) {
        if (player_.playing())
            player_.play(seconds);
        else
            player_.setTime(seconds);
    });
    showTime(player.time());
}

void PlaybackControls::showTime(double seconds)
{
    timeLabel_->setText(formatDuration(seconds));
    scrubber_->setValue(seconds);
}

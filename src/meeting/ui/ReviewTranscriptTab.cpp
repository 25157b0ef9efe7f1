#include "meeting/ui/ReviewTranscriptTab.h"

#include "core/TextLookup.h"
#include "meeting/ui/MeetingPlayer.h"
#include "meeting/ui/MeetingReviewView.h"
#include "meeting/ui/ReviewWidgets.h"
#include "meeting/ui/SpeakerChip.h"
#include "meeting/ui/TranscriptList.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStackedLayout>

ReviewTranscriptTab::ReviewTranscriptTab(MeetingReviewView& review, QWidget* parent)
    : QWidget(parent)
    , review_(review)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(20, 12, 20, 0);
    top->setSpacing(6);
    // The chips take the room the search leaves them and never more: a row of long names
    // is cut at the box's edge rather than laid over the search.
    auto* chipBox = new QWidget(this);
    chipBox->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    chipRow_ = new QHBoxLayout(chipBox);
    chipRow_->setContentsMargins(0, 0, 0, 0);
    chipRow_->setSpacing(6);
    chipRow_->setSizeConstraint(QLayout::SetNoConstraint);
    top->addWidget(chipBox, 1);

    auto* card = new QWidget(this);
    card->setObjectName(QStringLiteral("searchCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#searchCard { background: %1; border-radius: 6px; }")
                            .arg(Theme::Meeting::card().name(QColor::HexArgb)));
    card->setFixedHeight(24);
    auto* cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(8, 0, 8, 0);
    cardRow->setSpacing(5);
    QLabel* glass = ReviewWidgets::symbolLabel(
        QStringLiteral("magnifyingglass"), 11, Theme::textFaint(), card);
    cardRow->addWidget(glass);
    search_ = new QLineEdit(card);
    search_->setFrame(false);
    search_->setPlaceholderText(L("Tìm"));
    search_->setFont(Theme::font(12));
    search_->setFixedWidth(90);
    search_->setStyleSheet(QStringLiteral("background: transparent"));
    ReviewWidgets::setTextColor(search_, Theme::text());
    cardRow->addWidget(search_);
    top->addWidget(card);
    column->addLayout(top);

    auto* bodyHost = new QWidget(this);
    body_ = new QStackedLayout(bodyHost);
    empty_ = new QLabel(L("Không nghe được lời nào trong cuộc họp này."), bodyHost);
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setFont(Theme::font(13));
    ReviewWidgets::setTextColor(empty_, Theme::textFaint());
    list_ = new TranscriptList(bodyHost);
    body_->addWidget(empty_);
    body_->addWidget(list_);
    column->addWidget(bodyHost, 1);

    TurnActions actions;
    actions.onAssign
        = [this](const QUuid& turn, const QUuid& speaker) { review_.assignSpeaker(turn, speaker); };
    actions.onAddSpeaker = [this](const QUuid& turn) { review_.addSpeaker(turn); };
    actions.onRename = [this](const QUuid& speaker) { review_.renameSpeaker(speaker); };
    actions.onStar = [this](const QUuid& turn) { review_.toggleStar(turn); };
    actions.onEdit
        = [this](const QUuid& turn, const QString& text) { review_.editTurn(turn, text); };
    // Without a playable channel the time stamps stay inert.
    if (review_.player().hasAudio())
        actions.onSeek = [this](double seconds) { review_.playFrom(seconds); };
    list_->setActions(actions);
    list_->setLive(false);
    list_->setFollow(false);

    connect(search_, &QLineEdit::textChanged, list_, &TranscriptList::setQuery);
    connect(&review_, &MeetingReviewView::meetingChanged, this, &ReviewTranscriptTab::refresh);
    connect(
        &review_.player(), &MeetingPlayer::timeChanged, this, &ReviewTranscriptTab::followPlayer);
    connect(&review_.player(), &MeetingPlayer::playingChanged, this,
        &ReviewTranscriptTab::followPlayer);
    refresh();
}

QList<QWidget*> ReviewTranscriptTab::chips() const
{
    QList<QWidget*> shown;
    for (int i = 0; i < chipRow_->count(); ++i) {
        if (QWidget* w = chipRow_->itemAt(i)->widget())
            shown << w;
    }
    return shown;
}

void ReviewTranscriptTab::refresh()
{
    const auto& meeting = review_.meeting();
    if (!meeting)
        return;
    while (QLayoutItem* item = chipRow_->takeAt(0)) {
        // Later: a chip's own click may be what changed the meeting.
        if (QWidget* chip = item->widget()) {
            chip->hide();
            chip->deleteLater();
        }
        delete item;
    }
    for (const MeetingSpeaker& speaker : meeting->speakers) {
        const bool spoke = std::any_of(meeting->turns.begin(), meeting->turns.end(),
            [&](const MeetingTurn& t) { return t.speakerID == speaker.id; });
        if (!spoke)
            continue;
        auto* chip = new SpeakerChip(speaker, chipRow_->parentWidget());
        const QUuid id = speaker.id;
        connect(chip, &QAbstractButton::clicked, this, [this, id] { review_.renameSpeaker(id); });
        chipRow_->addWidget(chip);
    }
    chipRow_->addStretch(1);
    list_->setMeeting(*meeting);
    body_->setCurrentWidget(meeting->turns.isEmpty() ? static_cast<QWidget*>(empty_) : list_);
    followPlayer();
}

void ReviewTranscriptTab::followPlayer()
{
    list_->setPlayingTurn(review_.playingTurnID());
}

#include "meeting/ui/LiveMeetingView.h"

#include "core/AppSettings.h"
#include "core/Shortcuts.h"
#include "core/TextLookup.h"
#include "meeting/library/MeetingPrefs.h"
#include "meeting/recorder/MeetingClock.h"
#include "meeting/recorder/MeetingRecorder.h"
#include "meeting/ui/LiveControls.h"
#include "meeting/ui/LiveWaveform.h"
#include "meeting/ui/ReviewWidgets.h"
#include "meeting/ui/SpeakerNamePrompt.h"
#include "meeting/ui/TranscriptList.h"
#include "ui/SymbolButton.h"
#include "ui/TextLayout.h"
#include "ui/Theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>

namespace
{
using Phase = MeetingRecorder::Phase;

constexpr int kWaveHeight = 46;
constexpr int kJumpMargin = 14;

QLabel* textLabel(qreal size, QFont::Weight weight, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setFont(Theme::font(size, weight));
    // The recorder's texts come partly from other programs (device and engine names).
    label->setTextFormat(Qt::PlainText);
    ReviewWidgets::setTextColor(label, color);
    return label;
}

// A line of the recorder's own words under the controls: its status or a problem.
QLabel* noteLabel(const QString& text, const QColor& color, QWidget* parent)
{
    QLabel* label = textLabel(12, QFont::Normal, color, parent);
    TextLayout::setWrappedText(label, text);
    label->setContentsMargins(20, 0, 20, 10);
    return label;
}
} // namespace

LiveMeetingView::LiveMeetingView(MeetingRecorder& recorder, MeetingPrefs& prefs,
    Shortcuts& shortcuts, Hooks hooks, QWidget* parent)
    : QWidget(parent)
    , recorder_(recorder)
    , prefs_(prefs)
    , shortcuts_(shortcuts)
    , hooks_(std::move(hooks))
    , ownQueue_(hooks_.queue ? nullptr : MainQueue::create())
    , queue_(hooks_.queue ? *hooks_.queue : *ownQueue_)
{
    setObjectName(QStringLiteral("meetingLiveView"));
    if (!hooks_.stop)
        hooks_.stop = [this] { recorder_.stop(); };
    if (!hooks_.promptName)
        hooks_.promptName = [this](const QString& title, const QString& initial) {
            return promptSpeakerName(title, initial, this);
        };
    if (!hooks_.targetLanguage)
        hooks_.targetLanguage = [] { return AppSettings::shared().targetLang(); };

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());

    title_ = new QLineEdit(this);
    title_->setFrame(false);
    // Typing into the title starts with a click, not because the window came up.
    title_->setFocusPolicy(Qt::ClickFocus);
    title_->setPlaceholderText(L("Tên cuộc họp"));
    title_->setFont(Theme::font(20, QFont::Bold));
    title_->setStyleSheet(QStringLiteral("background: transparent"));
    title_->setTextMargins(0, 0, 0, 0);
    ReviewWidgets::setTextColor(title_, Theme::text());
    connect(title_, &QLineEdit::textEdited, this, &LiveMeetingView::editTitle);
    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(20, 4, 20, 0);
    titleRow->addWidget(title_);
    column->addLayout(titleRow);

    column->addWidget(buildControls());

    status_ = noteLabel(QString(), Theme::textDim(), this);
    column->addWidget(status_);
    problemColumn_ = new QVBoxLayout;
    problemColumn_->setContentsMargins(0, 0, 0, 0);
    problemColumn_->setSpacing(0);
    column->addLayout(problemColumn_);

    auto* divider = new QWidget(this);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette linePalette = divider->palette();
    linePalette.setColor(QPalette::Window, Theme::line());
    divider->setPalette(linePalette);
    column->addWidget(divider);

    column->addWidget(buildTranscriptArea(), 1);

    connect(&recorder_, &MeetingRecorder::phaseChanged, this, &LiveMeetingView::refreshPhase);
    connect(&recorder_, &MeetingRecorder::meetingChanged, this, &LiveMeetingView::refreshMeeting);
    connect(&recorder_, &MeetingRecorder::mutedChanged, this, &LiveMeetingView::refreshChannels);
    connect(&recorder_, &MeetingRecorder::statusChanged, this, &LiveMeetingView::refreshStatus);
    connect(&recorder_, &MeetingRecorder::problemsChanged, this, &LiveMeetingView::refreshProblems);
    connect(
        &recorder_, &MeetingRecorder::openTurnChanged, this, &LiveMeetingView::refreshEmptyState);
    connect(&prefs_, &MeetingPrefs::translateLiveChanged, this, &LiveMeetingView::refreshTranslate);
    connect(&shortcuts_, &Shortcuts::revisionChanged, this, &LiveMeetingView::refreshEndToolTip);

    refreshPhase();
    refreshMeeting();
    refreshStatus();
    refreshProblems();
    refreshTranslate();
}

QWidget* LiveMeetingView::buildHeader()
{
    auto* header = new QWidget(this);
    header->setFixedHeight(40);
    auto* row = new QHBoxLayout(header);
    // The window has a title bar of its own here: no room is kept for window buttons.
    row->setContentsMargins(20, 0, 14, 0);
    row->setSpacing(10);

    dot_ = new RecDot(header);
    row->addWidget(dot_);
    time_ = textLabel(13, QFont::Medium, Theme::text(), header);
    time_->setFont(Theme::font(13, QFont::Medium, true));
    row->addWidget(time_);
    phase_ = textLabel(12, QFont::Normal, Theme::textFaint(), header);
    row->addWidget(phase_);
    row->addStretch(1);

    star_ = new SymbolButton(QStringLiteral("star"), L("Đánh dấu lượt nói vừa rồi là quan trọng"),
        SymbolButton::quiet(Theme::textDim()), header);
    connect(star_, &QAbstractButton::clicked, &recorder_, &MeetingRecorder::toggleStarOnLastTurn);
    row->addWidget(star_);
    translate_ = new SymbolButton(
        QStringLiteral("translate"), QString(), SymbolButton::quiet(Theme::textDim()), header);
    connect(translate_, &QAbstractButton::clicked, this,
        [this] { prefs_.setTranslateLive(!prefs_.translateLive()); });
    row->addWidget(translate_);
    pause_ = new SymbolButton(
        QStringLiteral("pause.fill"), L("Tạm dừng"), SymbolButton::quiet(Theme::textDim()), header);
    connect(pause_, &QAbstractButton::clicked, &recorder_, &MeetingRecorder::togglePause);
    row->addWidget(pause_);
    end_ = new EndButton(header);
    connect(end_, &QAbstractButton::clicked, this, [this] { hooks_.stop(); });
    row->addWidget(end_);
    return header;
}

QWidget* LiveMeetingView::buildControls()
{
    auto* controls = new QWidget(this);
    auto* row = new QHBoxLayout(controls);
    row->setContentsMargins(20, 14, 20, 14);
    row->setSpacing(10);

    auto* buttons = new QWidget(controls);
    auto* stack = new QVBoxLayout(buttons);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    const auto add = [&](MeetingChannel channel, ChannelButton*& button, QWidget*& place) {
        button = new ChannelButton(channel, buttons);
        connect(button, &QAbstractButton::clicked, this, [this, channel] { toggleMute(channel); });
        place = new QWidget(buttons);
        place->setObjectName(QStringLiteral("channelPlaceholder"));
        place->setFixedHeight(12);
        stack->addWidget(button);
        stack->addWidget(place);
    };
    add(MeetingChannel::me, meButton_, mePlace_);
    stack->addStretch(1);
    add(MeetingChannel::them, themButton_, themPlace_);
    // As wide as the longer channel name needs.
    buttons->setFixedSize(std::max(meButton_->width(), themButton_->width()), kWaveHeight);
    row->addWidget(buttons);

    waveform_ = new LiveWaveform(recorder_, kWaveHeight, controls);
    waveform_->setFixedHeight(kWaveHeight);
    row->addWidget(waveform_, 1);
    return controls;
}

QWidget* LiveMeetingView::buildTranscriptArea()
{
    area_ = new QWidget(this);
    body_ = new QStackedLayout(area_);

    empty_ = new QWidget(area_);
    auto* emptyColumn = new QVBoxLayout(empty_);
    emptyColumn->setSpacing(8);
    emptyColumn->addStretch(1);
    emptyTitle_ = textLabel(17, QFont::DemiBold, Theme::text(), empty_);
    emptyColumn->addWidget(emptyTitle_, 0, Qt::AlignHCenter);
    QLabel* hint = textLabel(13, QFont::Normal, Theme::textFaint(), empty_);
    TextLayout::setWrappedText(hint, L("Chữ sẽ hiện ở đây ngay khi có người nói."));
    hint->setAlignment(Qt::AlignHCenter);
    // The whole width, its lines centred: a wrapping label given only its own size hint
    // in the layout is cut to its first line.
    emptyColumn->addWidget(hint);
    emptyColumn->addStretch(1);
    body_->addWidget(empty_);

    list_ = new TranscriptList(area_);
    TurnActions actions;
    actions.onAssign = [this](const QUuid& turn, const QUuid& speaker) {
        recorder_.reassignSpeaker(turn, speaker);
    };
    actions.onAddSpeaker = [this](const QUuid& turn) { addSpeaker(turn); };
    actions.onRename = [this](const QUuid& speaker) { renameSpeaker(speaker); };
    actions.onStar = [this](const QUuid& turn) { recorder_.toggleStar(turn); };
    list_->setActions(actions);
    list_->setLive(true);
    list_->setFollow(follow_);
    list_->watchRecorder(recorder_);
    connect(list_, &TranscriptList::followChanged, this, &LiveMeetingView::setFollow);
    body_->addWidget(list_);

    jump_ = new JumpButton(area_);
    connect(jump_, &QAbstractButton::clicked, this, [this] { setFollow(true); });
    area_->installEventFilter(this);
    return area_;
}

ChannelButton* LiveMeetingView::channelButton(MeetingChannel channel) const
{
    return channel == MeetingChannel::me ? meButton_ : themButton_;
}

QWidget* LiveMeetingView::channelPlaceholder(MeetingChannel channel) const
{
    return channel == MeetingChannel::me ? mePlace_ : themPlace_;
}

bool LiveMeetingView::showsTranscript() const
{
    return body_->currentWidget() == list_;
}

void LiveMeetingView::setFollow(bool follow)
{
    follow_ = follow;
    list_->setFollow(follow);
    jump_->appear(!follow);
    placeJumpButton();
}

void LiveMeetingView::refreshPhase()
{
    const Phase phase = recorder_.phase();
    dot_->setPaused(phase == Phase::paused);

    QString label;
    if (phase == Phase::starting)
        label = L("Đang chuẩn bị…");
    else if (phase == Phase::paused)
        label = L("Tạm dừng");
    else if (phase == Phase::stopping)
        label = L("Đang lưu…");
    phase_->setText(label);
    phase_->setVisible(!label.isEmpty());

    const bool paused = phase == Phase::paused;
    pause_->setVisible(phase == Phase::recording || paused);
    pause_->setSymbol(paused ? QStringLiteral("play.fill") : QStringLiteral("pause.fill"));
    pause_->setToolTip(paused ? L("Ghi tiếp") : L("Tạm dừng"));

    end_->setText(phase == Phase::starting ? L("Huỷ") : L("Kết thúc"));
    end_->setFixedSize(end_->sizeHint());
    end_->setEnabled(phase != Phase::stopping);
    refreshEndToolTip();

    emptyTitle_->setText(phase == Phase::starting ? L("Đang chuẩn bị…") : L("Đang nghe"));
    refreshChannels();
    refreshTime();
    followClock();
}

void LiveMeetingView::refreshEndToolTip()
{
    // A switched-off or unreadable hot key leaves the brackets empty.
    const std::optional<KeyCombo> combo = shortcuts_.combo(ShortcutAction::meeting);
    end_->setToolTip(L("Kết thúc và lưu biên bản (%@)", combo ? combo->display() : QString()));
}

void LiveMeetingView::refreshMeeting()
{
    const std::optional<Meeting>& meeting = recorder_.meeting();
    title_->setVisible(meeting.has_value());
    const QString title = meeting ? meeting->title : QString();
    // Rewriting the same text would move the cursor of someone typing.
    if (title_->text() != title)
        title_->setText(title);
    if (meeting) {
        // A new meeting starts at its newest text, wherever the last one was left.
        if (meeting->id != shownMeeting_ && !follow_)
            setFollow(true);
        shownMeeting_ = meeting->id;
        list_->setMeeting(*meeting);
    }
    refreshEmptyState();
}

void LiveMeetingView::refreshEmptyState()
{
    const std::optional<Meeting>& meeting = recorder_.meeting();
    const auto& open = recorder_.openTurn();
    const bool hasTurns = meeting
        && std::any_of(meeting->turns.begin(), meeting->turns.end(), [&](const MeetingTurn& t) {
               return !t.text.isEmpty() || open.value(t.channel) == t.id;
           });
    body_->setCurrentWidget(hasTurns ? static_cast<QWidget*>(list_) : empty_);
    jump_->raise();
}

void LiveMeetingView::refreshChannels()
{
    const bool starting = recorder_.phase() == Phase::starting;
    for (MeetingChannel channel : {MeetingChannel::me, MeetingChannel::them}) {
        const bool shown = starting || recorder_.activeChannels().contains(channel);
        ChannelButton* button = channelButton(channel);
        button->setMuted(recorder_.muted().value(channel, false));
        button->setEngine(recorder_.engines().value(channel));
        button->setVisible(shown);
        channelPlaceholder(channel)->setVisible(!shown);
    }
}

void LiveMeetingView::toggleMute(MeetingChannel channel)
{
    // The state the button showed when it was pressed decides.
    QMap<MeetingChannel, bool> muted = recorder_.muted();
    muted[channel] = !channelButton(channel)->muted();
    recorder_.setMuted(muted);
}

void LiveMeetingView::refreshStatus()
{
    const std::optional<QString>& status = recorder_.status();
    status_->setText(status.value_or(QString()));
    status_->setVisible(status.has_value());
}

void LiveMeetingView::refreshProblems()
{
    for (QLabel* label : std::as_const(problems_))
        delete label;
    problems_.clear();
    for (const QString& problem : recorder_.problems()) {
        QLabel* label = noteLabel(problem, Theme::Meeting::amber(), this);
        problemColumn_->addWidget(label);
        problems_.append(label);
    }
}

void LiveMeetingView::refreshTime()
{
    const bool paused = recorder_.phase() == Phase::paused;
    time_->setText(formatDuration(recorder_.clock().elapsed()));
    ReviewWidgets::setTextColor(time_, paused ? Theme::textDim() : Theme::text());
}

void LiveMeetingView::refreshTranslate()
{
    translate_->setActive(prefs_.translateLive());
    translate_->setToolTip(L("Dịch song song sang %@", Language::nameFor(hooks_.targetLanguage())));
}

void LiveMeetingView::followClock()
{
    // The time moves only while it is seen and something is recorded.
    const bool moving
        = isVisible() && recorder_.phase() != Phase::idle && recorder_.phase() != Phase::paused;
    if (moving && !clockRunning_)
        clock_ = queue_.every(kClockMs, this, [this] { refreshTime(); });
    else if (!moving)
        clock_.cancel();
    clockRunning_ = moving;
}

void LiveMeetingView::editTitle(const QString& text)
{
    if (!recorder_.meeting())
        return;
    Meeting copy = *recorder_.meeting();
    copy.title = text;
    recorder_.setMeeting(copy);
}

void LiveMeetingView::addSpeaker(const QUuid& turn)
{
    const auto name = hooks_.promptName(L("Ai đang nói?"), QString());
    if (!name)
        return;
    MeetingSpeaker speaker;
    speaker.id = QUuid::createUuid();
    speaker.name = *name;
    // The prompt waited: the meeting may have changed meanwhile.
    if (recorder_.meeting()) {
        Meeting copy = *recorder_.meeting();
        speaker.colorIndex = int(copy.speakers.size());
        copy.speakers.append(speaker);
        recorder_.setMeeting(copy);
    }
    recorder_.reassignSpeaker(turn, speaker.id);
}

void LiveMeetingView::renameSpeaker(const QUuid& speakerID)
{
    if (!recorder_.meeting())
        return;
    const auto current = recorder_.meeting()->speaker(speakerID);
    if (!current)
        return;
    const auto name = hooks_.promptName(L("Đổi tên người nói"), current->name);
    if (!name || !recorder_.meeting())
        return;
    Meeting copy = *recorder_.meeting();
    for (MeetingSpeaker& s : copy.speakers) {
        if (s.id == speakerID) {
            s.name = *name;
            break;
        }
    }
    recorder_.setMeeting(copy);
}

void LiveMeetingView::placeJumpButton()
{
    const QSize size = jump_->size();
    jump_->move((area_->width() - size.width()) / 2, area_->height() - size.height() - kJumpMargin);
}

void LiveMeetingView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refreshTime();
    refreshTranslate();
    refreshEndToolTip();
    followClock();
}

void LiveMeetingView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    followClock();
}

bool LiveMeetingView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == area_ && event->type() == QEvent::Resize)
        placeJumpButton();
    return QWidget::eventFilter(watched, event);
}

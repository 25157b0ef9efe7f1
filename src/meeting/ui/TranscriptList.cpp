#include "meeting/ui/TranscriptList.h"

#include "meeting/recorder/MeetingRecorder.h"
#include "ui/WindowEventWatch.h"

#include <QApplication>
#include <QScrollBar>
#include <QSet>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <algorithm>

namespace
{
constexpr int sidePadding = 12;
constexpr int topPadding = 10;
// The empty stretch after the last row that scrolling to the end brings into view.
constexpr int endMarker = 24;
// A smaller upward wheel movement is taken for a touch of the wheel, not a scroll back.
constexpr double scrollBackThreshold = 2;
constexpr int followDurationMs = 250;
constexpr int defaultDurationMs = 200;

// The wheel's vertical movement, positive towards the start of the content: pixels
// where the device reports them, else degrees (15 to a notch).
double wheelDeltaY(const QWheelEvent* wheel)
{
    const double delta
        = !wheel->pixelDelta().isNull() ? wheel->pixelDelta().y() : wheel->angleDelta().y() / 8.0;
    return wheel->inverted() ? -delta : delta;
}
} // namespace

TranscriptList::TranscriptList(QWidget* parent)
    : QAbstractScrollArea(parent)
    , windowTest_([](const QWidget* window) { return window->inherits("MeetingPanel"); })
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(20);
    // Any scroll back in the meeting window, over the list or not, stops following; the
    // event goes on unchanged. Watched only while a live list shows.
    wheelWatch_ = new WindowEventWatch(this, {QEvent::Wheel}, [this](QEvent* event) {
        if (follow_ && windowTest_ && windowTest_(window())
            && wheelDeltaY(static_cast<QWheelEvent*>(event)) > scrollBackThreshold) {
            follow_ = false;
            emit followChanged(false);
        }
        return false;
    });
    wheelWatch_->setEnabled(false);
}

TranscriptList::~TranscriptList()
{
    removeWheelMonitor();
}

void TranscriptList::setActions(const TurnActions& actions)
{
    // The rows hold a reference to actions_, so this changes what they call.
    actions_ = actions;
    for (TurnRow* row : std::as_const(widgets_))
        row->setTurn(row->turn(), meeting_.speakers, live_, row->row());
}

void TranscriptList::setMeeting(const Meeting& meeting)
{
    const bool turnsChanged = meeting.turns != meeting_.turns;
    meeting_ = meeting;
    refresh();
    if (turnsChanged && live_ && follow_)
        scrollToBottom(followDurationMs);
}

void TranscriptList::setLive(bool live)
{
    if (live_ == live)
        return;
    live_ = live;
    refresh();
}

void TranscriptList::setQuery(const QString& query)
{
    if (query_ == query)
        return;
    query_ = query;
    refresh();
}

void TranscriptList::setPlayingTurn(const std::optional<QUuid>& turn)
{
    if (playing_ == turn)
        return;
    playing_ = turn;
    refresh();
    if (!turn)
        return;
    if (const auto top = rowTop(*turn)) {
        const int index
            = int(std::distance(tops_.cbegin(), std::find(tops_.cbegin(), tops_.cend(), *top)));
        const int height = tops_.value(index + 1, *top) - *top;
        scrollTo(*top + height / 2 - viewport()->height() / 2, defaultDurationMs, false);
    }
}

void TranscriptList::setFollow(bool follow)
{
    if (follow_ == follow)
        return;
    follow_ = follow;
    if (follow_)
        scrollToBottom(defaultDurationMs);
}

void TranscriptList::setLiveState(const TranscriptLiveState& state, bool volatileChanged)
{
    state_ = state;
    refresh();
    if (volatileChanged && live_ && follow_)
        scrollToBottom();
}

void TranscriptList::watchRecorder(MeetingRecorder& recorder)
{
    if (recorder_)
        disconnect(recorder_, nullptr, this, nullptr);
    recorder_ = &recorder;
    auto read = [this](bool volatileChanged) {
        if (!recorder_)
            return;
        TranscriptLiveState state;
        state.openTurn = recorder_->openTurn();
        state.levels = recorder_->levels();
        for (MeetingChannel channel : MeetingChannels::allCases())
            state.volatileText[channel] = recorder_->volatileText(channel);
        setLiveState(state, volatileChanged);
    };
    connect(&recorder, &MeetingRecorder::openTurnChanged, this, [read] { read(false); });
    connect(&recorder, &MeetingRecorder::levelsChanged, this, [read] { read(false); });
    connect(&recorder, &MeetingRecorder::volatileChanged, this, [read] { read(true); });
    read(false);
}

void TranscriptList::setWindowTest(WindowTest test)
{
    windowTest_ = std::move(test);
}

TurnRow* TranscriptList::rowWidget(const QUuid& turn) const
{
    return widgets_.value(turn, nullptr);
}

std::optional<int> TranscriptList::rowTop(const QUuid& turn) const
{
    for (int i = 0; i < rows_.size(); ++i)
        if (meeting_.turns.at(rows_.at(i).turnIndex).id == turn)
            return tops_.at(i);
    return std::nullopt;
}

int TranscriptList::contentHeight() const
{
    return (tops_.isEmpty() ? topPadding : tops_.last()) + endMarker;
}

void TranscriptList::refresh()
{
    rows_ = model_.compute(meeting_, live_, state_, playing_, query_);

    // Rows of turns that are gone go with them; the others are kept, shown or not.
    if (widgets_.size() > meeting_.turns.size() || measured_.size() > meeting_.turns.size()) {
        QSet<QUuid> ids;
        for (const MeetingTurn& t : std::as_const(meeting_.turns))
            ids.insert(t.id);
        for (auto it = widgets_.begin(); it != widgets_.end();) {
            if (ids.contains(it.key())) {
                ++it;
                continue;
            }
            placed_.removeAll(it.value());
            delete it.value();
            it = widgets_.erase(it);
        }
        for (auto it = measured_.begin(); it != measured_.end();)
            it = ids.contains(it.key()) ? std::next(it) : measured_.erase(it);
    }
    relayout();
}

int TranscriptList::rowHeight(const TranscriptRow& row, int width)
{
    const MeetingTurn& turn = meeting_.turns.at(row.turnIndex);
    if (TurnRow* widget = widgets_.value(turn.id, nullptr); widget && widget->editing())
        return widget->heightForWidth(width);
    // The text is measured again only when it or the width changes: a search moves speaker
    // blocks, which changes only the frame.
    Measured& m = measured_[turn.id];
    if (m.width != width || m.text != turn.text || m.volatileText != row.volatileText
        || m.translation != turn.translation) {
        m = Measured{width, turn.text, row.volatileText, turn.translation,
            TurnRow::bodyHeight(turn, row.volatileText, width)};
    }
    return int(std::ceil(TurnRow::frameHeight(row.showHeader) + m.body));
}

void TranscriptList::relayout()
{
    const int width = std::max(1, viewport()->width() - 2 * sidePadding);
    tops_.resize(rows_.size() + 1);
    int y = topPadding;
    for (int i = 0; i < rows_.size(); ++i) {
        tops_[i] = y;
        y += rowHeight(rows_.at(i), width);
    }
    tops_[rows_.size()] = y;

    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    // Moving the range can move the value, which places the rows once more.
    bar->setRange(0, std::max(0, contentHeight() - viewport()->height()));
    placeVisible();
}

void TranscriptList::placeVisible()
{
    const int width = std::max(1, viewport()->width() - 2 * sidePadding);
    const int offset = verticalScrollBar()->value();
    const int bottom = offset + viewport()->height();

    // The first row that ends below the top of the view.
    const auto first = std::upper_bound(tops_.cbegin(), tops_.cend() - 1, offset);
    int index = std::max(0, int(std::distance(tops_.cbegin(), first)) - 1);

    QList<TurnRow*> placed;
    for (; index < rows_.size() && tops_.at(index) < bottom; ++index) {
        const TranscriptRow& row = rows_.at(index);
        const MeetingTurn& turn = meeting_.turns.at(row.turnIndex);
        TurnRow*& widget = widgets_[turn.id];
        if (!widget) {
            widget = new TurnRow(actions_, viewport());
            connect(widget, &TurnRow::heightChanged, this, &TranscriptList::relayout,
                Qt::QueuedConnection);
        }
        widget->setTurn(turn, meeting_.speakers, live_, row);
        widget->setGeometry(
            sidePadding, tops_.at(index) - offset, width, tops_.at(index + 1) - tops_.at(index));
        widget->show();
        placed.append(widget);
    }
    for (TurnRow* widget : std::as_const(placed_))
        if (!placed.contains(widget))
            widget->hide();
    placed_ = placed;
}

void TranscriptList::scrollToBottom(int durationMs)
{
    relayout();
    scrollTo(verticalScrollBar()->maximum(), durationMs, true);
}

bool TranscriptList::scrolling() const
{
    return animation_ && animation_->state() == QAbstractAnimation::Running;
}

void TranscriptList::scrollTo(int value, int durationMs, bool easeOut)
{
    QScrollBar* bar = verticalScrollBar();
    value = std::clamp(value, bar->minimum(), bar->maximum());
    if (animation_)
        animation_->stop();
    if (durationMs <= 0 || !isVisible()) {
        bar->setValue(value);
        return;
    }
    if (!animation_) {
        animation_ = new QVariantAnimation(this);
        connect(animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { verticalScrollBar()->setValue(v.toInt()); });
    }
    animation_->setDuration(durationMs);
    animation_->setEasingCurve(easeOut ? QEasingCurve::OutCubic : QEasingCurve::InOutQuad);
    animation_->setStartValue(bar->value());
    animation_->setEndValue(value);
    animation_->start();
}

void TranscriptList::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void TranscriptList::scrollContentsBy(int, int)
{
    placeVisible();
}

void TranscriptList::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    if (!live_)
        return;
    // Coming on screen in a live meeting shows the end, following or not.
    scrollToBottom();
    installWheelMonitor();
}

void TranscriptList::hideEvent(QHideEvent* event)
{
    QAbstractScrollArea::hideEvent(event);
    removeWheelMonitor();
}

void TranscriptList::installWheelMonitor()
{
    wheelWatch_->setEnabled(true);
}

void TranscriptList::removeWheelMonitor()
{
    wheelWatch_->setEnabled(false);
}

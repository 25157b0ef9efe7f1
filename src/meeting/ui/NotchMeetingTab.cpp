#include "meeting/ui/NotchMeetingTab.h"

#include "core/TextCharacters.h"
#include "core/TextLookup.h"
#include "meeting/library/MeetingStore.h"
#include "meeting/recorder/MeetingClock.h"
#include "meeting/recorder/MeetingRecorder.h"
#include "meeting/ui/MeetingListRow.h"
#include "meeting/ui/MeetingPill.h"
#include "meeting/ui/MeetingUI.h"
#include "meeting/ui/SetupWidgets.h"
#include "ui/TextButton.h"
#include "ui/TextLayout.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace
{

constexpr int kLeftWidth = 300;
constexpr int kMaxLines = 4;
constexpr qreal kLineGap = 3;

class Dot : public QWidget
{
public:
    Dot(const QColor& color, QWidget* parent)
        : QWidget(parent)
        , color_(color)
    {
        setFixedSize(7, 7);
    }
    void setColor(const QColor& color)
    {
        color_ = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color_);
        painter.drawEllipse(rect());
    }

private:
    QColor color_;
};

// Final words in white and, after them, the words still being recognised in a lighter
// tone, wrapped to the width, at most four lines (the last cut short with an ellipsis),
// sitting at the bottom of the box. Painted as plain text: the words come from the
// speech engine.
class TwoToneText : public QWidget
{
public:
    explicit TwoToneText(QWidget* parent)
        : QWidget(parent)
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    void setText(const QString& text, const QString& pending)
    {
        if (text == text_ && pending == pending_)
            return;
        text_ = text;
        pending_ = pending;
        // Lines break between words, in Japanese too.
        shownText_ = TextCharacters::keepWordsWhole(text);
        shownPending_ = TextCharacters::keepWordsWhole(pending);
        setAccessibleName(joined());
        updateGeometry();
        update();
    }
    const QString& text() const { return text_; }
    const QString& pending() const { return pending_; }
    QString shown() const { return shownText_ + shownPending_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // Measured as painted: a line of Japanese or Vietnamese drawn in a fallback font is
        // taller than the interface font's own line.
        QTextLayout layout(shown(), font());
        layout.setTextOption(TextLayout::wrapOption());
        int lines = 0;
        const qreal height = TextLayout::layOut(
            layout, width, [&lines](QTextLine&) { return ++lines < kMaxLines; });
        return int(std::ceil(
            std::max(height + std::max(0, lines - 1) * kLineGap, QFontMetricsF(font()).height())));
    }
    QSize sizeHint() const override { return {kLeftWidth, heightForWidth(kLeftWidth)}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QString all = shown();
        QTextLayout layout(all, font());
        layout.setTextOption(TextLayout::wrapOption());
        QTextLayout::FormatRange tail;
        tail.start = int(shownText_.size());
        tail.length = int(shownPending_.size());
        tail.format.setForeground(Theme::white(0.45));
        layout.setFormats({tail});
        int lines = 0;
        qreal y = 0;
        int cut = -1;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width());
            if (lines == kMaxLines) {
                cut = line.textStart();
                break;
            }
            line.setPosition({0, y});
            y += line.height() + kLineGap;
            ++lines;
        }
        layout.endLayout();
        const qreal used = y - kLineGap;
        const qreal top = std::max(0.0, height() - used);
        painter.setPen(Qt::white);
        if (cut < 0) {
            layout.draw(&painter, {0, top});
            return;
        }
        // Too long: the first three lines as laid out, the fourth cut with an ellipsis.
        for (int i = 0; i < kMaxLines - 1; ++i)
            layout.lineAt(i).draw(&painter, {0, top});
        const QTextLine last = layout.lineAt(kMaxLines - 1);
        const QString rest = all.mid(last.textStart());
        const QString elided = QFontMetricsF(font()).elidedText(rest, Qt::ElideRight, width());
        painter.setPen(last.textStart() >= tail.start ? Theme::white(0.45) : Qt::white);
        painter.setFont(font());
        painter.drawText(QRectF(0, top + last.y(), width(), last.height()),
            Qt::AlignLeft | Qt::AlignTop, elided);
    }

private:
    QString joined() const { return text_ + pending_; }

    QString text_;
    QString pending_;
    QString shownText_;
    QString shownPending_;
};

} // namespace

using SetupWidgets::plainLabel;

NotchMeetingTab::NotchMeetingTab(Services services, QWidget* parent)
    : QWidget(parent)
    , s_(std::move(services))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 4, 0, 0);
    row->setSpacing(14);

    left_ = new QStackedWidget(this);
    left_->setFixedWidth(kLeftWidth);
    startCard_ = makeStartCard();
    liveCard_ = makeLiveCard();
    left_->addWidget(startCard_);
    left_->addWidget(liveCard_);
    row->addWidget(left_);

    auto* divider = new QWidget(this);
    divider->setFixedWidth(1);
    divider->setAutoFillBackground(true);
    QPalette palette = divider->palette();
    palette.setColor(QPalette::Window, Theme::white(0.08));
    divider->setPalette(palette);
    row->addWidget(divider);

    row->addWidget(makeRecent(), 1);

    MeetingRecorder& rec = s_.recorder;
    for (auto signal : {&MeetingRecorder::meetingChanged, &MeetingRecorder::volatileChanged,
             &MeetingRecorder::openTurnChanged})
        connect(&rec, signal, this, &NotchMeetingTab::refresh);
    connect(&rec, &MeetingRecorder::phaseChanged, this, &NotchMeetingTab::refresh);
    connect(&s_.store, &MeetingStore::meetingsChanged, this, &NotchMeetingTab::refreshList);

    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, &NotchMeetingTab::updateClock);
    refresh();
    refreshList();
}

QWidget* NotchMeetingTab::makeStartCard()
{
    auto* card = new QWidget;
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(plainLabel(L("Ghi cuộc họp"), Theme::font(18, QFont::Bold), Qt::white, card));
    auto* about = plainLabel(QString(), Theme::font(12), Theme::white(0.5), card);
    TextLayout::setWrappedText(
        about, L("Zoom, Meet, Teams… chữ hiện ngay khi mọi người nói, tách theo từng người."));
    about->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    column->addWidget(about);
    column->addStretch(1);

    TextButton::Look startLook;
    startLook.fill = Theme::Meeting::red();
    startLook.radius = 9;
    startLook.font = Theme::font(12.5, QFont::DemiBold);
    startLook.mark = TextButton::Mark::dot;
    startLook.markSize = 8;
    startLook.spacing = 8;
    startLook.padX = 14;
    startLook.height = 32;
    startLook.trailingFont = Theme::font(11, QFont::Normal, true);
    start_ = new TextButton(L("Bắt đầu ghi"), startLook, card);
    connect(start_, &QAbstractButton::clicked, this, [this] {
        s_.collapse();
        s_.window.startMeeting();
    });

    TextButton::Look settingsLook;
    settingsLook.fill = Theme::white(0.1);
    settingsLook.radius = 9;
    settingsLook.height = 32;
    settingsLook.symbolSize = 12;
    settings_
        = new TextButton(QString(), QStringLiteral("slider.horizontal.3"), settingsLook, card);
    settings_->setToolTip(L("Chọn nguồn âm thanh, ngôn ngữ…"));
    settings_->setAccessibleName(L("Chọn nguồn âm thanh, ngôn ngữ…"));
    connect(settings_, &QAbstractButton::clicked, this, [this] {
        s_.collapse();
        s_.window.show(MeetingUI::Mode::setup());
    });

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(start_);
    buttons->addWidget(settings_);
    buttons->addStretch(1);
    column->addLayout(buttons);
    return card;
}

QWidget* NotchMeetingTab::makeLiveCard()
{
    auto* card = new QWidget;
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    dotColor_ = Theme::Meeting::red();
    dot_ = new Dot(dotColor_, card);
    header->addWidget(dot_);
    clock_ = plainLabel(QString(), Theme::font(12, QFont::Medium, true), Qt::white, card);
    header->addWidget(clock_);
    title_ = plainLabel(QString(), Theme::font(12), Theme::white(0.5), card);
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    header->addWidget(title_, 1);
    column->addLayout(header);

    words_ = new QWidget(card);
    auto* words = new QVBoxLayout(words_);
    words->setContentsMargins(0, 0, 0, 0);
    words->setSpacing(4);
    speaker_ = plainLabel(QString(), Theme::font(11.5, QFont::DemiBold), Qt::gray, words_);
    words->addWidget(speaker_);
    text_ = new TwoToneText(words_);
    text_->setFont(Theme::font(14));
    words->addWidget(text_);
    column->addWidget(words_);
    listening_ = plainLabel(L("Đang nghe…"), Theme::font(14), Theme::white(0.45), card);
    column->addWidget(listening_);
    column->addStretch(1);

    TextButton::Look openLook;
    openLook.fill = Theme::white(0.1);
    openLook.radius = 8;
    openLook.font = Theme::font(12, QFont::Medium);
    openLook.padX = 12;
    openLook.height = 28;
    open_ = new TextButton(L("Mở bảng ghi"), openLook, card);
    connect(open_, &QAbstractButton::clicked, this, [this] {
        s_.collapse();
        s_.window.show(MeetingUI::Mode::live());
    });
    TextButton::Look endLook = openLook;
    endLook.fill = Theme::Meeting::red();
    endLook.font = Theme::font(12, QFont::DemiBold);
    end_ = new TextButton(L("Kết thúc"), endLook, card);
    // The notch stays open: the tab turns back to the start card once the meeting is saved.
    connect(end_, &QAbstractButton::clicked, this, [this] { s_.window.stopMeeting(); });
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(open_);
    buttons->addWidget(end_);
    buttons->addStretch(1);
    column->addLayout(buttons);
    return card;
}

QWidget* NotchMeetingTab::makeRecent()
{
    auto* right = new QWidget(this);
    auto* column = new QVBoxLayout(right);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* header
        = plainLabel(L("Gần đây"), Theme::font(11, QFont::DemiBold), Theme::white(0.35), right);
    header->setContentsMargins(10, 0, 0, 0);
    column->addWidget(header);

    emptyList_ = plainLabel(
        L("Biên bản các cuộc họp sẽ nằm ở đây."), Theme::font(12), Theme::white(0.4), right);
    emptyList_->setContentsMargins(10, 6, 0, 0);
    column->addWidget(emptyList_, 1, Qt::AlignTop);

    scroll_ = new QScrollArea(right);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Theme::useThinScrollBar(scroll_->verticalScrollBar());
    scroll_->viewport()->setAutoFillBackground(false);
    auto* inner = new QWidget;
    // The viewport's base role would turn the rows' labels to the dark text colour.
    inner->setBackgroundRole(QPalette::Window);
    list_ = new QVBoxLayout(inner);
    list_->setContentsMargins(0, 0, 0, 0);
    list_->setSpacing(0);
    list_->addStretch(1);
    scroll_->setWidget(inner);
    // The rows sit on the notch's black, not on a filled page.
    inner->setAutoFillBackground(false);
    column->addWidget(scroll_, 1);
    return right;
}

std::optional<NotchMeetingTab::LatestWords> NotchMeetingTab::latestWords(const Meeting& meeting,
    const QMap<MeetingChannel, QUuid>& openTurn, const QMap<MeetingChannel, QString>& pending)
{
    for (qsizetype i = meeting.turns.size() - 1; i >= 0; --i) {
        const MeetingTurn& turn = meeting.turns[i];
        if (turn.text.isEmpty() && openTurn.value(turn.channel) != turn.id)
            continue;
        const auto speaker = meeting.speaker(turn.speakerID);
        const QString heard = pending.value(turn.channel);
        const QString gap
            = turn.text.isEmpty() || heard.isEmpty() ? QString() : QStringLiteral(" ");
        return LatestWords{speaker ? speaker->name : QString(),
            speaker ? speakerColor(speaker->colorIndex) : QColor(Qt::gray), turn.text, gap + heard};
    }
    return std::nullopt;
}

bool NotchMeetingTab::showsLiveCard() const
{
    return left_->currentWidget() == liveCard_;
}

QString NotchMeetingTab::clockText() const
{
    return clock_->text();
}

QString NotchMeetingTab::wordsText() const
{
    return static_cast<TwoToneText*>(text_)->text();
}

QString NotchMeetingTab::shownWords() const
{
    return static_cast<TwoToneText*>(text_)->shown();
}

QString NotchMeetingTab::pendingWords() const
{
    return static_cast<TwoToneText*>(text_)->pending();
}

void NotchMeetingTab::refresh()
{
    const MeetingRecorder& rec = s_.recorder;
    // While starting without a meeting yet the invitation stays; while stopping the live
    // card stays until the recorder is idle again.
    const bool live = rec.phase() != MeetingRecorder::Phase::idle && rec.meeting().has_value();
    left_->setCurrentWidget(live ? liveCard_ : startCard_);
    start_->setTrailingText(MeetingPill::hotKeyText(s_.shortcuts));
    if (live) {
        dotColor_ = rec.phase() == MeetingRecorder::Phase::paused ? Theme::white(0.4)
                                                                  : Theme::Meeting::red();
        static_cast<Dot*>(dot_)->setColor(dotColor_);
        title_->setText(rec.meeting()->title);
        refreshWords();
        updateClock();
    }
    updateTimer();
}

void NotchMeetingTab::refreshWords()
{
    const MeetingRecorder& rec = s_.recorder;
    QMap<MeetingChannel, QString> pending;
    for (MeetingChannel channel : {MeetingChannel::me, MeetingChannel::them})
        pending.insert(channel, rec.volatileText(channel));
    const auto latest = latestWords(*rec.meeting(), rec.openTurn(), pending);
    words_->setVisible(latest.has_value());
    listening_->setVisible(!latest.has_value());
    if (!latest)
        return;
    speaker_->setText(latest->speaker);
    SetupWidgets::setTextColor(speaker_, latest->color);
    static_cast<TwoToneText*>(text_)->setText(latest->text, latest->pending);
}

void NotchMeetingTab::refreshList()
{
    for (MeetingListRow* row : rows_)
        delete row;
    rows_.clear();
    const QList<Meeting>& meetings = s_.store.meetings();
    emptyList_->setVisible(meetings.isEmpty());
    scroll_->setVisible(!meetings.isEmpty());
    for (const Meeting& meeting : meetings) {
        auto* row = new MeetingListRow(meeting, list_->parentWidget());
        const QUuid id = meeting.id;
        connect(row, &QAbstractButton::clicked, this, [this, id] {
            s_.collapse();
            s_.window.show(MeetingUI::Mode::review(id));
        });
        list_->insertWidget(list_->count() - 1, row);
        rows_.append(row);
    }
}

void NotchMeetingTab::updateClock()
{
    clock_->setText(formatDuration(s_.recorder.clock().elapsed()));
}

void NotchMeetingTab::updateTimer()
{
    // The time moves only while the live card is on screen.
    if (isVisible() && showsLiveCard())
        timer_.start();
    else
        timer_.stop();
}

void NotchMeetingTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refresh();
}

void NotchMeetingTab::hideEvent(QHideEvent* event)
{
    timer_.stop();
    QWidget::hideEvent(event);
}

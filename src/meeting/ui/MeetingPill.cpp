#include "meeting/ui/MeetingPill.h"

#include "core/Shortcuts.h"
#include "core/TextLookup.h"
#include "meeting/library/Meeting.h"
#include "meeting/recorder/MeetingClock.h"
#include "meeting/recorder/MeetingRecorder.h"
#include "meeting/ui/MeetingPanel.h"
#include "meeting/ui/MeetingUI.h"
#include "ui/LevelBars.h"
#include "ui/PaintedButton.h"
#include "ui/TextButton.h"
#include "ui/Theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <cmath>

namespace
{

constexpr int kDot = 8;
constexpr int kSpacing = 6;
const QColor kOrange(0xff, 0x9f, 0x0a);

QFont clockFont()
{
    QFont f = Theme::font(12, QFont::DemiBold);
    f.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
    f.setStyleHint(QFont::Monospace);
    return f;
}

// The dot and the time, painted; the meter is a child on the right.
class StatusButton : public PaintedButton
{
public:
    StatusButton(const MeetingPill& pill, LevelBars* meter, QWidget* parent)
        : PaintedButton(parent)
        , pill_(pill)
        , meter_(meter)
    {
        meter_->setParent(this);
        setToolTip(L("Hiện / ẩn biên bản đang ghi"));
        setAccessibleName(L("Hiện / ẩn biên bản đang ghi"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

    QSize sizeHint() const override
    {
        return {int(std::ceil(contentWidth())), meter_->sizeHint().height()};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintButton(QPainter& painter) override
    {
        qreal x = left();
        const qreal mid = height() / 2.0;
        painter.setPen(Qt::NoPen);
        painter.setBrush(pill_.dotColor());
        painter.drawEllipse(QRectF(x, mid - kDot / 2.0, kDot, kDot));
        x += kDot + kSpacing;
        painter.setPen(Qt::white);
        painter.setFont(clockFont());
        painter.drawText(QRectF(x, 0, clockWidth() + 1, height()), Qt::AlignLeft | Qt::AlignVCenter,
            pill_.clockText());
    }

    void resizeEvent(QResizeEvent* event) override
    {
        PaintedButton::resizeEvent(event);
        placeMeter();
    }

public:
    void placeMeter()
    {
        const QSize meter = meter_->sizeHint();
        const qreal x = left() + kDot + kSpacing + clockWidth() + kSpacing;
        meter_->setGeometry(
            QRectF(x, (height() - meter.height()) / 2.0, meter.width(), meter.height()).toRect());
        update();
    }

private:
    qreal clockWidth() const
    {
        return QFontMetricsF(clockFont()).horizontalAdvance(pill_.clockText());
    }
    qreal contentWidth() const
    {
        return kDot + kSpacing + clockWidth() + kSpacing + meter_->sizeHint().width();
    }
    // The row sits in the middle of the half beside the notch.
    qreal left() const { return std::max(0.0, (width() - contentWidth()) / 2); }

    const MeetingPill& pill_;
    LevelBars* meter_;
};

} // namespace

MeetingPill::MeetingPill(
    MeetingRecorder& recorder, MeetingUI& window, const Shortcuts& shortcuts, QWidget* parent)
    : QWidget(parent)
    , recorder_(recorder)
    , window_(window)
    , shortcuts_(shortcuts)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    meter_ = new LevelBars(0, Theme::white(0.85), {0.45, 0.8, 1, 0.7, 0.4});
    meter_->setScale(0.75);
    status_ = new StatusButton(*this, meter_, this);
    row->addWidget(status_, 1);

    gap_ = new QWidget(this);
    gap_->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(gap_);

    TextButton::Look look;
    look.fill = Theme::Meeting::red();
    look.radius = -1;
    look.font = Theme::font(11, QFont::Bold);
    look.mark = TextButton::Mark::square;
    look.markSize = 9;
    look.spacing = 5;
    look.padX = 9;
    look.height = int(std::ceil(QFontMetricsF(look.font).height() + 8));
    stop_ = new TextButton(L("Kết thúc"), look, this);
    // The tooltip names the hot key as it is when the tooltip opens.
    stop_->installEventFilter(this);
    stop_->setToolTip(L("Kết thúc và lưu biên bản (%@)", hotKeyText(shortcuts_)));
    auto* right = new QHBoxLayout;
    right->addStretch();
    right->addWidget(stop_);
    right->addStretch();
    row->addLayout(right, 1);

    connect(status_, &QAbstractButton::clicked, this, &MeetingPill::toggleWindow);
    // Only asks: the recorder's stop saves the meeting, the window turns to its review
    // and the notch folds the pill away once the recorder is idle.
    connect(stop_, &QAbstractButton::clicked, this, [this] { window_.stopMeeting(); });
    connect(&recorder_, &MeetingRecorder::levelsChanged, this, &MeetingPill::updateLevel);
    connect(&recorder_, &MeetingRecorder::phaseChanged, this, [this] {
        status_->update();
        updateClock();
    });

    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, &MeetingPill::updateClock);
    setNotchSize({200, 32});
    updateLevel();
    updateClock();
}

QString MeetingPill::hotKeyText(const Shortcuts& shortcuts)
{
    const auto combo = shortcuts.combo(ShortcutAction::meeting);
    return combo ? combo->display() : QString();
}

void MeetingPill::setNotchSize(const QSizeF& notch)
{
    gap_->setFixedWidth(std::max(0, int(std::round(notch.width() - 10))));
    setFixedHeight(int(std::round(notch.height())));
}

QColor MeetingPill::dotColor() const
{
    return recorder_.phase() == MeetingRecorder::Phase::paused ? kOrange : Theme::Meeting::red();
}

void MeetingPill::updateClock()
{
    const QString text = formatDuration(recorder_.clock().elapsed());
    if (text == clock_)
        return;
    const bool wider = text.size() != clock_.size();
    clock_ = text;
    status_->setText(text);
    if (wider) {
        status_->updateGeometry();
        static_cast<StatusButton*>(status_)->placeMeter();
    }
    status_->update();
}

void MeetingPill::updateLevel()
{
    // The louder side: a speaking microphone lights the meter over a silent meeting.
    const auto& levels = recorder_.levels();
    meter_->setLevel(
        std::max(levels.value(MeetingChannel::me, 0.0f), levels.value(MeetingChannel::them, 0.0f)));
}

void MeetingPill::toggleWindow()
{
    MeetingPanel* panel = window_.panel();
    if (panel && panel->isVisible())
        panel->hide();
    else
        window_.show();
}

bool MeetingPill::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == stop_ && event->type() == QEvent::ToolTip)
        stop_->setToolTip(L("Kết thúc và lưu biên bản (%@)", hotKeyText(shortcuts_)));
    return QWidget::eventFilter(watched, event);
}

void MeetingPill::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    updateClock();
    updateLevel();
    timer_.start();
}

void MeetingPill::hideEvent(QHideEvent* event)
{
    // No timer runs while the pill is away.
    timer_.stop();
    QWidget::hideEvent(event);
}

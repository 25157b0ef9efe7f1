#include "capture/RecordingPill.h"

#include "capture/RecordingState.h"
#include "core/KeyGlyphs.h"
#include "core/TextLookup.h"
#include "ui/PaintedButton.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <cmath>

namespace
{

constexpr QColor kRed(0xff, 0x45, 0x3a);
// The least change of the dot's opacity that repaints it: the fade from full to 35 % in
// about 24 steps, at most one every other frame where the fade is fastest.
constexpr qreal kDotOpacityStep = 0.65 / 24;

class StopButton : public PaintedButton
{
public:
    explicit StopButton(QWidget* parent)
        : PaintedButton(parent)
    {
        setToolTip(keyGlyphsToNames(L("Dừng quay (⌥⇧3)"), CommandKey::super));
        setAccessibleName(L("Dừng"));
        setFixedSize(sizeHint());
    }

    QSize sizeHint() const override
    {
        const qreal text = QFontMetricsF(labelFont()).horizontalAdvance(L("Dừng"));
        return {int(std::ceil(9 + 9 + 5 + text + 9)),
            int(std::ceil(QFontMetricsF(labelFont()).height() + 8))};
    }

protected:
    void paintButton(QPainter& painter) override
    {
        fillCapsule(painter, kRed);
        painter.setBrush(Qt::white);
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(QRectF(9, (height() - 9) / 2.0, 9, 9), 2, 2);
        painter.setFont(labelFont());
        painter.setPen(Qt::white);
        painter.drawText(
            QRectF(9 + 9 + 5, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, L("Dừng"));
    }

private:
    QFont labelFont() const
    {
        QFont f = Theme::font(11, QFont::Bold);
        return f;
    }
};

class Dot : public QWidget
{
public:
    Dot(const RecordingPill& pill, QWidget* parent)
        : QWidget(parent)
        , pill_(pill)
    {
        setFixedSize(9, 9);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(pill_.dotOpacity());
        painter.setPen(Qt::NoPen);
        painter.setBrush(kRed);
        painter.drawEllipse(rect());
    }

private:
    const RecordingPill& pill_;
};

} // namespace

RecordingPill::RecordingPill(const RecordingState& recording, QWidget* parent)
    : QWidget(parent)
    , recording_(recording)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* left = new QHBoxLayout;
    left->setSpacing(7);
    left->addStretch();
    dot_ = new Dot(*this, this);
    left->addWidget(dot_);
    clock_ = new QLabel(this);
    QFont clockFont = Theme::font(12, QFont::DemiBold);
    clockFont.setFamily(QStringLiteral("monospace"));
    clockFont.setStyleHint(QFont::Monospace);
    clock_->setFont(clockFont);
    clock_->setStyleSheet(QStringLiteral("color: white;"));
    left->addWidget(clock_);
    left->addStretch();
    row->addLayout(left, 1);

    gap_ = new QWidget(this);
    row->addWidget(gap_);

    auto* right = new QHBoxLayout;
    right->addStretch();
    stop_ = new StopButton(this);
    right->addWidget(stop_);
    right->addStretch();
    row->addLayout(right, 1);

    // Stopping only asks: the notch folds the pill away once the recorder has stopped.
    connect(stop_, &QAbstractButton::clicked, this, [this] { recording_.stopRecording(); });
    connect(&recording_, &RecordingState::elapsedChanged, this, &RecordingPill::updateClock);

    // Full to 35 % and back, 0.8 s each way, for as long as the pill shows.
    pulse_.setStartValue(1.0);
    pulse_.setKeyValueAt(0.5, 0.35);
    pulse_.setEndValue(1.0);
    pulse_.setDuration(1600);
    pulse_.setEasingCurve(QEasingCurve::InOutSine);
    pulse_.setLoopCount(-1);
    connect(&pulse_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        dotOpacity_ = value.toReal();
        // A nine-pixel dot fading over 0.8 s looks the same stepped at half the animation
        // rate, and each repaint costs the whole desktop a round of work while a recording
        // runs: our paint and flush, the display's copy, the recorder's damage report.
        if (std::abs(dotOpacity_ - shownOpacity_) >= kDotOpacityStep) {
            shownOpacity_ = dotOpacity_;
            dot_->update();
        }
    });
    setNotchSize({200, 32});
    updateClock();
}

QString RecordingPill::elapsedText(double seconds)
{
    const qint64 whole = seconds > 0 ? qint64(std::trunc(seconds)) : 0;
    return QStringLiteral("%1:%2")
        .arg(whole / 60, 2, 10, QLatin1Char('0'))
        .arg(whole % 60, 2, 10, QLatin1Char('0'));
}

QString RecordingPill::clockText() const
{
    return clock_->text();
}

void RecordingPill::setNotchSize(const QSizeF& notch)
{
    gap_->setFixedWidth(std::max(0, int(std::round(notch.width() - 10))));
    setFixedHeight(int(std::round(notch.height())));
}

void RecordingPill::updateClock()
{
    clock_->setText(elapsedText(recording_.elapsed()));
}

void RecordingPill::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    updateClock();
    pulse_.start();
}

void RecordingPill::hideEvent(QHideEvent* event)
{
    // Nothing animates while the pill is away.
    pulse_.stop();
    QWidget::hideEvent(event);
}

#include "meeting/ui/LiveControls.h"

#include "core/TextLookup.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
constexpr qreal kChannelSymbolSize = 9.5;
constexpr int kChannelSpacing = 4;
constexpr int kEndPadding = 12;
constexpr int kEndHeight = 28;
constexpr qreal kEndRadius = 8;
constexpr int kJumpMs = 150;
} // namespace

RecDot::RecDot(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(sizeHint());
    // One round is full to dim and back, 0.9 s each way, for as long as it runs.
    pulse_.setDuration(2 * kPulseMs);
    pulse_.setStartValue(0.0);
    pulse_.setEndValue(1.0);
    pulse_.setLoopCount(-1);
    connect(&pulse_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void RecDot::setPaused(bool paused)
{
    if (paused_ == paused)
        return;
    paused_ = paused;
    followState();
    update();
}

QColor RecDot::color() const
{
    return paused_ ? Theme::textFaint() : Theme::Meeting::red();
}

qreal RecDot::opacity() const
{
    if (!pulsing())
        return 1.0;
    // A cosine eases in and out at both ends of each way.
    const qreal depth = (1 - std::cos(2 * std::numbers::pi * pulse_.currentValue().toReal())) / 2;
    return 1.0 - (1.0 - kDimOpacity) * depth;
}

void RecDot::followState()
{
    if (isVisible() && !paused_) {
        if (!pulsing())
            pulse_.start();
    } else {
        pulse_.stop();
    }
}

void RecDot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity());
    painter.setPen(Qt::NoPen);
    painter.setBrush(color());
    painter.drawEllipse(QRectF(rect()));
}

void RecDot::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    followState();
}

void RecDot::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    followState();
}

ChannelButton::ChannelButton(MeetingChannel channel, QWidget* parent)
    : PaintedButton(parent)
    , channel_(channel)
{
    setText(channel == MeetingChannel::me ? L("Tôi") : L("Họ"));
    setFont(Theme::font(11, QFont::Medium));
    setFixedSize(sizeHint());
    updateToolTip();
}

void ChannelButton::setMuted(bool muted)
{
    if (muted_ == muted)
        return;
    muted_ = muted;
    updateToolTip();
    update();
}

void ChannelButton::setEngine(const QString& engine)
{
    if (engine_ == engine)
        return;
    engine_ = engine;
    updateToolTip();
}

void ChannelButton::updateToolTip()
{
    QString tip = muted_ ? L("Nghe lại") : L("Tạm không ghi kênh này");
    if (!engine_.isEmpty())
        tip += QLatin1Char('\n') + engine_;
    setToolTip(tip);
}

QString ChannelButton::symbol() const
{
    if (channel_ == MeetingChannel::me)
        return muted_ ? QStringLiteral("mic.slash") : QStringLiteral("mic");
    return muted_ ? QStringLiteral("speaker.slash") : QStringLiteral("speaker.wave.2");
}

QColor ChannelButton::color() const
{
    if (muted_)
        return Theme::Meeting::red();
    return speakerColors()[channel_ == MeetingChannel::me ? 0 : 1];
}

QSize ChannelButton::sizeHint() const
{
    const QFontMetricsF fm(font());
    const qreal name = kChannelSymbolSize + 2 + kChannelSpacing + fm.horizontalAdvance(text());
    return QSize(std::max(kWidth, int(std::ceil(name))),
        int(std::ceil(std::max<qreal>(fm.height(), kChannelSymbolSize + 4))));
}

void ChannelButton::paintButton(QPainter& painter)
{
    const QColor c = color();
    const QRectF box(0, 0, kChannelSymbolSize + 2, height());
    Symbols::draw(painter, box, symbol(), kChannelSymbolSize, c);
    painter.setFont(font());
    painter.setPen(c);
    const QRectF name(box.right() + kChannelSpacing, 0, width(), height());
    painter.drawText(name, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

EndButton::EndButton(QWidget* parent)
    : PaintedButton(parent)
{
    setFont(Theme::font(12.5, QFont::DemiBold));
}

QSize EndButton::sizeHint() const
{
    const QFontMetricsF fm(font());
    return QSize(int(std::ceil(fm.horizontalAdvance(text()))) + 2 * kEndPadding, kEndHeight);
}

void EndButton::paintButton(QPainter& painter)
{
    fillRounded(painter, kEndRadius, Theme::white(hovered() && isEnabled() ? 0.16 : 0.1));
    QColor color = Theme::text();
    if (!isEnabled())
        color.setAlphaF(color.alphaF() * 0.45f);
    painter.setFont(font());
    painter.setPen(color);
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

JumpButton::JumpButton(QWidget* parent)
    : PaintedButton(parent)
{
    setToolTip(L("Mới nhất"));
    setFixedSize(sizeHint());
    transition_.setDuration(kJumpMs);
    transition_.setEasingCurve(QEasingCurve::OutCubic);
    connect(&transition_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        progress_ = value.toReal();
        update();
    });
    connect(&transition_, &QVariantAnimation::finished, this, [this] {
        if (!wanted_)
            hide();
    });
    hide();
}

void JumpButton::appear(bool shown)
{
    if (wanted_ == shown)
        return;
    wanted_ = shown;
    transition_.stop();
    transition_.setStartValue(progress_);
    transition_.setEndValue(shown ? 1.0 : 0.0);
    if (shown) {
        show();
        raise();
    }
    // Gone at once for the clicks: a fading button takes none.
    setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
    transition_.start();
}

void JumpButton::paintButton(QPainter& painter)
{
    const qreal scale = 0.8 + 0.2 * progress_;
    painter.setOpacity(progress_);
    painter.translate(rect().center() + QPointF(0.5, 0.5));
    painter.scale(scale, scale);
    const QRectF circle(-kSize / 2.0 + 0.5, -kSize / 2.0 + 0.5, kSize - 1, kSize - 1);
    painter.setPen(QPen(Theme::line(), 1));
    painter.setBrush(QColor::fromRgbF(0.2f, 0.2f, 0.2f));
    painter.drawEllipse(circle);
    Symbols::draw(painter, circle, QStringLiteral("arrow.down"), 12, Theme::text());
}

#include "notch/NotchRootView.h"

#include "notch/NotchGeometry.h"
#include "notch/NotchModel.h"
#include "notch/ToastContent.h"
#include "platform/PanelWindowHints.h"
#include "ui/Spring.h"
#include "ui/Theme.h"

#include <QGraphicsEffect>
#include <QPainter>
#include <QtMath>

namespace
{

constexpr Spring kStateSpring(0.38, 0.78);

constexpr qreal kShadowOpacity = 0.45;
constexpr qreal kShadowBlur = 18;
constexpr qreal kShadowOffsetY = 8;
constexpr int kShadowLayers = 6;

qreal lerp(qreal a, qreal b, qreal t)
{
    return a + (b - a) * t;
}

// How content comes in with a change of state: it grows from 96 % of its size, anchored
// at its top centre, while it fades in. The content is rendered once, at the first
// visible frame, and that picture is drawn for the rest of the transition: rendering the
// whole expanded panel again for every frame costs more than the spring has time for.
// Widgets inside stay live (focus, typing); what they repaint shows once the transition
// settles and the effect is removed.
class ContentTransition : public QGraphicsEffect
{
public:
    explicit ContentTransition(QObject* parent)
        : QGraphicsEffect(parent)
    {
    }

    void setProgress(qreal progress)
    {
        progress = qBound(0.0, progress, 1.0);
        if (progress == progress_)
            return;
        progress_ = progress;
        update();
    }

protected:
    void draw(QPainter* painter) override
    {
        if (progress_ <= 0)
            return;
        if (picture_.isNull())
            picture_ = sourcePixmap(Qt::LogicalCoordinates, &offset_, NoPad);
        const QSizeF size = picture_.deviceIndependentSize();
        const qreal scale = lerp(kStartScale, 1.0, progress_);
        painter->save();
        painter->setOpacity(painter->opacity() * progress_);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->translate(offset_.x() + size.width() / 2, offset_.y());
        painter->scale(scale, scale);
        painter->drawPixmap(QPointF(-size.width() / 2, 0), picture_);
        painter->restore();
    }

    void sourceChanged(ChangeFlags) override { picture_ = QPixmap(); }

private:
    static constexpr qreal kStartScale = 0.96;
    qreal progress_ = 0;
    QPixmap picture_;
    QPoint offset_;
};

} // namespace

NotchRootView::Appearance NotchRootView::Appearance::interpolated(
    const Appearance& from, const Appearance& to, qreal t)
{
    return {QSizeF(lerp(from.size.width(), to.size.width(), t),
                lerp(from.size.height(), to.size.height(), t)),
        lerp(from.topRadius, to.topRadius, t), lerp(from.bottomRadius, to.bottomRadius, t),
        qBound(0.0, lerp(from.shadowOpacity, to.shadowOpacity, t), 1.0)};
}

qreal NotchRootView::springEasing(qreal progress)
{
    return kStateSpring.eased(progress);
}

int NotchRootView::springDurationMs()
{
    return qCeil(kStateSpring.settleSeconds() * 1000);
}

NotchRootView::NotchRootView(
    NotchModel& model, ClipboardStore& store, PanelWindowHints& hints, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , hints_(hints)
{
    // The notch is always dark, whatever the desktop's colours, down to its menus and
    // tool tips.
    Theme::applyDarkLook(this);
    setAutoFillBackground(false);
    toast_ = new ToastContent(model_, store, this);
    toast_->hide();

    animation_.setStartValue(0.0);
    animation_.setEndValue(1.0);
    animation_.setDuration(springDurationMs());
    QEasingCurve spring;
    spring.setCustomType(&NotchRootView::springEasing);
    animation_.setEasingCurve(spring);
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const qreal t = value.toReal();
        setCurrent(Appearance::interpolated(from_, appearance(model_), t));
        if (shown_) {
            if (auto* transition = dynamic_cast<ContentTransition*>(shown_->graphicsEffect()))
                transition->setProgress(t);
        }
    });
    connect(&animation_, &QAbstractAnimation::finished, this, &NotchRootView::settle);

    connect(&model_, &NotchModel::stateChanged, this, &NotchRootView::stateChanged);
    // Without a change of state, a new size or pill shows at once.
    for (auto signal : {&NotchModel::recordingChanged, &NotchModel::meetingChanged}) {
        connect(&model_, signal, this, [this] {
            if (!animating())
                settle();
        });
    }
    connect(&model_, &NotchModel::notchSizeChanged, this, [this] {
        if (!animating())
            settle();
    });
    current_ = appearance(model_);
    placeContent();
}

QSizeF NotchRootView::frameSize(const NotchModel& model)
{
    return NotchGeometry::contentSize(
        model.state(), model.notchSize(), model.recording() || model.meeting());
}

NotchRootView::Appearance NotchRootView::appearance(const NotchModel& model)
{
    const bool collapsed = model.state() == NotchState::collapsed;
    return {frameSize(model), collapsed ? 6.0 : 12.0, collapsed ? 10.0 : 22.0,
        collapsed ? 0.0 : kShadowOpacity};
}

QRectF NotchRootView::silhouetteRect() const
{
    const QSizeF size = current_.size;
    return {(width() - size.width()) / 2, 0, size.width(), size.height()};
}

QPainterPath NotchRootView::silhouette() const
{
    return NotchShape(current_.topRadius, current_.bottomRadius).path(silhouetteRect());
}

void NotchRootView::setRecordingPill(QWidget* pill)
{
    adopt(recordingPill_, pill);
}

void NotchRootView::setMeetingPill(QWidget* pill)
{
    adopt(meetingPill_, pill);
}

void NotchRootView::setExpandedContent(QWidget* content)
{
    adopt(expanded_, content);
}

QWidget* NotchRootView::shownContent() const
{
    switch (model_.state()) {
    case NotchState::collapsed:
        // The recording pill wins when both run.
        if (model_.recording())
            return recordingPill_;
        if (model_.meeting())
            return meetingPill_;
        return nullptr;
    case NotchState::toast:
        return toast_;
    case NotchState::expanded:
        return expanded_;
    }
    return nullptr;
}

void NotchRootView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath path = silhouette();
    if (current_.shadowOpacity > 0 && hints_.hasCompositor())
        paintShadow(painter, path);
    painter.fillPath(path, Qt::black);
}

void NotchRootView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeContent();
    emit silhouetteChanged();
}

void NotchRootView::stateChanged()
{
    from_ = current_;
    animation_.stop();
    placeContent();
    if (shown_)
        shown_->setGraphicsEffect(new ContentTransition(shown_));
    animation_.start();
}

void NotchRootView::settle()
{
    if (shown_)
        shown_->setGraphicsEffect(nullptr);
    setCurrent(appearance(model_));
    placeContent();
}

void NotchRootView::setCurrent(const Appearance& appearance)
{
    if (current_ == appearance)
        return;
    current_ = appearance;
    update();
    emit silhouetteChanged();
}

void NotchRootView::placeContent()
{
    QWidget* next = shownContent();
    for (QWidget* view : {static_cast<QWidget*>(toast_), recordingPill_.data(), meetingPill_.data(),
             expanded_.data()}) {
        if (view && view != next)
            view->hide();
    }
    shown_ = next;
    if (!next)
        return;
    // The content sits on the silhouette as it will be at rest, so it never relays out
    // while the shape moves.
    const QSizeF size = frameSize(model_);
    next->setGeometry(QRectF((width() - size.width()) / 2 + kContentPadding, 0,
        size.width() - 2 * kContentPadding, size.height())
                          .toRect());
    next->show();
}

void NotchRootView::adopt(QPointer<QWidget>& slot, QWidget* view)
{
    if (slot == view)
        return;
    delete slot.data();
    slot = view;
    if (view) {
        view->setParent(this);
        view->hide();
    }
    placeContent();
}

void NotchRootView::paintShadow(QPainter& painter, const QPainterPath& path) const
{
    // A soft shadow without a blur filter: the shape, offset downwards, stroked ever
    // thinner on top of itself, so its edge fades out over the blur radius.
    const QPainterPath shadow = path.translated(0, kShadowOffsetY);
    const qreal alpha = current_.shadowOpacity / kShadowLayers;
    painter.save();
    for (int i = kShadowLayers; i >= 1; --i) {
        const qreal width = 2 * kShadowBlur * i / kShadowLayers;
        painter.setPen(
            QPen(Theme::black(alpha), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shadow);
    }
    painter.fillPath(shadow, Theme::black(current_.shadowOpacity));
    painter.restore();
}

#include "imageeditor/EditorView.h"

#include "core/TextLookup.h"
#include "imagedoc/EditorDoc.h"
#include "imageeditor/AnnotCanvas.h"
#include "imageeditor/BackdropPanel.h"
#include "imageeditor/CanvasStage.h"
#include "imageeditor/EditorSession.h"
#include "imageeditor/EditorToolbar.h"
#include "imageeditor/OptionsBar.h"
#include "imageeditor/TipsStrip.h"
#include "imageeditor/ToolPalette.h"
#include "media/BackdropPreset.h"
#include "ui/Theme.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace
{
// The panel's slide and the capsule's fade.
constexpr int kMotionMs = 200;
} // namespace

// The busy text with a turning arc, or the last toast, on a dark capsule that fades in
// when there is something to say and out when there is no longer.
class StatusCapsule : public QWidget
{
public:
    explicit StatusCapsule(QWidget* parent)
        : QWidget(parent)
        , opacity_(new QGraphicsOpacityEffect(this))
        , fade_(new QPropertyAnimation(opacity_, "opacity", this))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFont(Theme::font(12, QFont::DemiBold));
        opacity_->setOpacity(0);
        setGraphicsEffect(opacity_);
        fade_->setDuration(kMotionMs);
        fade_->setEasingCurve(QEasingCurve::OutQuad);
        connect(fade_, &QAbstractAnimation::finished, this, [this] {
            if (!shown_)
                hide();
        });
        spin_.setInterval(50);
        connect(&spin_, &QTimer::timeout, this, [this] {
            angle_ = (angle_ + 30) % 360;
            update();
        });
    }

    // Called at every change of the document: only a change between something and
    // nothing to say starts a fade.
    void show(const QString& text, bool busy)
    {
        if (text.isEmpty()) {
            // The last words stay on the capsule while it fades out.
            if (shown_) {
                shown_ = false;
                spin_.stop();
                fadeTo(0);
            }
            return;
        }
        text_ = text;
        busy_ = busy;
        // Turns only while there is something to wait for.
        if (busy && !spin_.isActive())
            spin_.start();
        else if (!busy)
            spin_.stop();
        const QFontMetricsF metrics(font());
        const qreal width = metrics.horizontalAdvance(text) + 28 + (busy ? 16 + 8 : 0);
        resize(qCeil(width), qCeil(metrics.height() + 16));
        if (!shown_) {
            shown_ = true;
            setVisible(true);
            fadeTo(1);
        }
        update();
    }
    QString text() const { return shown_ ? text_ : QString(); }
    bool busy() const { return shown_ && busy_; }
    qreal opacity() const { return isVisible() ? opacity_->opacity() : 0; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::black(0.85));
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        qreal x = 14;
        if (busy_) {
            painter.setPen(QPen(Qt::white, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawArc(QRectF(x + 2, height() / 2.0 - 6, 12, 12), -angle_ * 16, 270 * 16);
            x += 16 + 8;
        }
        painter.setPen(Qt::white);
        painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter, text_);
    }

private:
    void fadeTo(qreal target)
    {
        fade_->stop();
        fade_->setStartValue(opacity_->opacity());
        fade_->setEndValue(target);
        fade_->start();
    }

    QString text_;
    bool busy_ = false;
    bool shown_ = false;
    QGraphicsOpacityEffect* opacity_;
    QPropertyAnimation* fade_;
    QTimer spin_;
    int angle_ = 0;
};

// Where the backdrop panel slides in from the window's right edge and out again: the
// slot widens and narrows while the panel keeps its width, so the canvas gives way as
// the panel comes.
class PanelSlot : public QWidget
{
public:
    explicit PanelSlot(QWidget* parent)
        : QWidget(parent)
    {
        setFixedWidth(0);
    }

    void hold(QWidget* panel)
    {
        panel->setParent(this);
        panel_ = panel;
        place();
        panel->show();
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        place();
    }

private:
    void place()
    {
        if (panel_)
            panel_->setGeometry(0, 0, BackdropPanel::kWidth, height());
    }

    QPointer<QWidget> panel_;
};

EditorView::EditorView(EditorSession& session, bool tipsHidden,
    std::function<void(const QImage&, double)> pin, QWidget* parent)
    : QWidget(parent)
    , doc_(session.doc())
    , session_(session)
{
    Theme::applyDarkLook(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    toolbar_ = new EditorToolbar(session_, std::move(pin), this);
    column->addWidget(toolbar_);
    optionsBar_ = new OptionsBar(session_, this);
    column->addWidget(optionsBar_);
    if (!tipsHidden) {
        tips_ = new TipsStrip(session_, this);
        connect(tips_, &TipsStrip::hideRequested, this, &EditorView::tipsHideRequested);
        column->addWidget(tips_);
    }

    work_ = new QWidget(this);
    auto* row = new QHBoxLayout(work_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    palette_ = new ToolPalette(doc_, work_);
    row->addWidget(palette_);
    area_ = new QScrollArea(work_);
    area_->setFrameShape(QFrame::NoFrame);
    area_->setWidgetResizable(false);
    area_->viewport()->setAutoFillBackground(false);
    canvas_ = new AnnotCanvas(session_);
    stage_ = new CanvasStage(session_, *canvas_);
    area_->setWidget(stage_);
    // The scroll area fills what it holds; the stage paints its own backdrop and shadows.
    stage_->setAutoFillBackground(false);
    Theme::useThinScrollBar(area_->horizontalScrollBar());
    Theme::useThinScrollBar(area_->verticalScrollBar());
    row->addWidget(area_, 1);
    // The visible area changes with the window and when the backdrop panel comes and goes.
    area_->viewport()->installEventFilter(this);
    slot_ = new PanelSlot(work_);
    row->addWidget(slot_);
    column->addWidget(work_, 1);

    slide_ = new QVariantAnimation(this);
    slide_->setDuration(kMotionMs);
    slide_->setEasingCurve(QEasingCurve::OutQuad);
    connect(slide_, &QVariantAnimation::valueChanged, this,
        [this](const QVariant& width) { slot_->setFixedWidth(width.toInt()); });
    connect(slide_, &QAbstractAnimation::finished, this, &EditorView::slideEnded);

    status_ = new StatusCapsule(this);
    status_->hide();

    connect(&doc_, &EditorDoc::changed, this, &EditorView::follow);
    connect(&session_, &EditorSession::changed, this, &EditorView::follow);
    follow();
}

void EditorView::setTipsHidden(bool hidden)
{
    if (hidden && tips_) {
        tips_->hide();
        tips_->deleteLater();
        tips_ = nullptr;
    }
}

bool EditorView::tipsShown() const
{
    return tips_ != nullptr;
}

QString EditorView::statusText() const
{
    return status_->isVisible() ? status_->text() : QString();
}

bool EditorView::statusBusy() const
{
    return status_->busy();
}

qreal EditorView::statusOpacity() const
{
    return status_->opacity();
}

qreal EditorView::backdropPanelShown() const
{
    return qreal(slot_->width()) / BackdropPanel::kWidth;
}

void EditorView::slidePanel(int width)
{
    slide_->stop();
    if (slot_->width() == width) {
        slideEnded();
        return;
    }
    slide_->setStartValue(slot_->width());
    slide_->setEndValue(width);
    slide_->start();
}

void EditorView::slideEnded()
{
    if (leaving_) {
        leaving_->hide();
        leaving_->deleteLater();
        leaving_ = nullptr;
    }
    if (refitAfterSlide_) {
        refitAfterSlide_ = false;
        refit();
    }
}

void EditorView::refit()
{
    // The fit waits for the area the panel leaves once it is all in or all out.
    if (slide_->state() == QAbstractAnimation::Running) {
        refitAfterSlide_ = true;
        return;
    }
    work_->layout()->activate();
    stage_->setViewportSize(area_->viewport()->size());
    fitZoom();
}

void EditorView::fitZoom()
{
    const QSize visible = area_->viewport()->size();
    session_.zoomToFit(visible.width(), visible.height());
}

void EditorView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0.12f, 0.12f, 0.12f));
}

void EditorView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    status_->move((width() - status_->width()) / 2, height() - 18 - status_->height());
}

bool EditorView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == area_->viewport() && event->type() == QEvent::Resize)
        stage_->setViewportSize(area_->viewport()->size());
    return QWidget::eventFilter(watched, event);
}

void EditorView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!fitted_) {
        fitted_ = true;
        fittedEnabled_ = doc_.backdrop().enabled;
        fittedAspect_ = doc_.backdrop().aspect;
        layout()->activate();
        stage_->setViewportSize(area_->viewport()->size());
        fitZoom();
    }
}

void EditorView::follow()
{
    // Switching the backdrop on or off, or changing its aspect, changes the canvas's size;
    // other edits of the backdrop leave the zoom alone.
    if (session_.showBackdropPanel() && !panel_) {
        // Opened again before it was all out: the same panel turns back.
        panel_ = leaving_ ? leaving_ : new BackdropPanel(doc_);
        leaving_ = nullptr;
        static_cast<PanelSlot*>(slot_)->hold(panel_);
        slidePanel(BackdropPanel::kWidth);
    } else if (!session_.showBackdropPanel() && panel_) {
        leaving_ = panel_;
        panel_ = nullptr;
        slidePanel(0);
    }
    const Backdrop& backdrop = doc_.backdrop();
    if (fitted_ && (backdrop.enabled != fittedEnabled_ || backdrop.aspect != fittedAspect_)) {
        fittedEnabled_ = backdrop.enabled;
        fittedAspect_ = backdrop.aspect;
        // Turning the backdrop on also opens its panel, as a change of its own: the fit
        // waits for both, and for the area the panel leaves.
        QMetaObject::invokeMethod(this, &EditorView::refit, Qt::QueuedConnection);
    }
    if (panel_) {
        const BackdropPreset* preset = BackdropPreset::find(backdrop.preset);
        panel_->setCover(preset && preset->usesImage ? doc_.coverPreview() : std::nullopt);
    }

    const auto& busy = doc_.busy();
    const auto& saving = doc_.saving();
    const auto& toast = session_.toast();
    if (busy)
        status_->show(*busy, true);
    else if (saving)
        status_->show(L("Đang lưu %@…", *saving), true);
    else
        status_->show(toast.value_or(QString()), false);
    status_->move((width() - status_->width()) / 2, height() - 18 - status_->height());
    status_->raise();
}

#include "imageeditor/EditorView.h"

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

#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

// The busy text with a turning arc, or the last toast, on a dark capsule.
class StatusCapsule : public QWidget
{
public:
    explicit StatusCapsule(QWidget* parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFont(Theme::font(12, QFont::DemiBold));
        spin_.setInterval(50);
        connect(&spin_, &QTimer::timeout, this, [this] {
            angle_ = (angle_ + 30) % 360;
            update();
        });
    }

    void show(const QString& text, bool busy)
    {
        text_ = text;
        busy_ = busy;
        // Turns only while there is something to wait for.
        if (busy && !spin_.isActive())
            spin_.start();
        else if (!busy)
            spin_.stop();
        setVisible(!text.isEmpty());
        const QFontMetricsF metrics(font());
        const qreal width = metrics.horizontalAdvance(text) + 28 + (busy ? 16 + 8 : 0);
        resize(qCeil(width), qCeil(metrics.height() + 16));
        update();
    }
    QString text() const { return text_; }
    bool busy() const { return busy_; }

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
    QString text_;
    bool busy_ = false;
    QTimer spin_;
    int angle_ = 0;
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
    column->addWidget(work_, 1);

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
        panel_ = new BackdropPanel(doc_, work_);
        static_cast<QHBoxLayout*>(work_->layout())->addWidget(panel_);
    } else if (!session_.showBackdropPanel() && panel_) {
        panel_->hide();
        work_->layout()->removeWidget(panel_);
        panel_->deleteLater();
        panel_ = nullptr;
    }
    const Backdrop& backdrop = doc_.backdrop();
    if (fitted_ && (backdrop.enabled != fittedEnabled_ || backdrop.aspect != fittedAspect_)) {
        fittedEnabled_ = backdrop.enabled;
        fittedAspect_ = backdrop.aspect;
        // Turning the backdrop on also opens its panel, as a change of its own: the fit
        // waits for both, and for the area the panel leaves.
        QMetaObject::invokeMethod(
            this,
            [this] {
                work_->layout()->activate();
                stage_->setViewportSize(area_->viewport()->size());
                fitZoom();
            },
            Qt::QueuedConnection);
    }
    if (panel_) {
        const BackdropPreset* preset = BackdropPreset::find(backdrop.preset);
        panel_->setCover(preset && preset->usesImage ? doc_.coverPreview() : std::nullopt);
    }

    const auto& busy = doc_.busy();
    const auto& toast = session_.toast();
    status_->show(busy ? *busy : toast.value_or(QString()), busy.has_value());
    status_->move((width() - status_->width()) / 2, height() - 18 - status_->height());
    status_->raise();
}

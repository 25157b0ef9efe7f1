#include "videoeditor/VideoEditorView.h"

#include "core/TextLookup.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "video/VideoDoc.h"
#include "video/VideoExport.h"
#include "videoeditor/VideoEditorSession.h"

#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

namespace
{
constexpr int kToastTop = 64;
constexpr int kToastMs = 200;
constexpr int kInspectorMs = 220;

QWidget* placeholder(const char* name, QWidget* parent)
{
    auto* widget = new QWidget(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The message capsule: a check mark and the document's message on opaque grey, or a
// warning sign when the message tells of a failure or a refusal.
class ToastCapsule : public QWidget
{
public:
    explicit ToastCapsule(QWidget* parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* shadow = new QGraphicsDropShadowEffect(this);
        shadow->setBlurRadius(24);
        shadow->setOffset(0, 4);
        shadow->setColor(QColor::fromRgbF(0, 0, 0, 0.4f));
        setGraphicsEffect(shadow);
    }

    void setText(const QString& text, bool failure)
    {
        text_ = text;
        failure_ = failure;
        const QFontMetricsF metrics(Theme::font(12, QFont::Medium));
        resize(int(std::ceil(14 + 14 + 7 + metrics.horizontalAdvance(text) + 14)),
            int(std::ceil(metrics.height() + 16)));
        update();
    }
    QString text() const { return text_; }
    QString symbol() const
    {
        return failure_ ? QStringLiteral("exclamationmark.triangle.fill")
                        : QStringLiteral("checkmark.circle.fill");
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        QPainterPath capsule;
        capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.fillPath(capsule, QColor::fromRgbF(0.16f, 0.16f, 0.16f));
        QPainterPath border;
        border.addRoundedRect(
            box.adjusted(0.5, 0.5, -0.5, -0.5), box.height() / 2 - 0.5, box.height() / 2 - 0.5);
        painter.setPen(QPen(Theme::line(), 1));
        painter.drawPath(border);
        Symbols::draw(painter, QRectF(14, 0, 14, box.height()), symbol(), 14,
            failure_ ? Theme::orange() : Theme::Editor::accent());
        painter.setFont(Theme::font(12, QFont::Medium));
        painter.setPen(Theme::text());
        painter.drawText(QRectF(14 + 14 + 7, 0, box.width() - 35, box.height()),
            Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text_);
    }

private:
    QString text_;
    bool failure_ = false;
};

// The dimming over the whole window with the export card in its middle. It swallows
// every click, so nothing under it reacts.
class ExportCover : public QWidget
{
public:
    explicit ExportCover(QWidget* parent)
        : QWidget(parent)
    {
    }

    void setProgress(double progress)
    {
        progress_ = progress;
        update();
    }

protected:
    void mousePressEvent(QMouseEvent*) override { }
    void mouseReleaseEvent(QMouseEvent*) override { }
    void wheelEvent(QWheelEvent*) override { }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.45f));

        const QString title = L("Đang xuất video…");
        const QFont titleFont = Theme::font(13, QFont::DemiBold);
        const QFont percentFont = Theme::font(11, QFont::Medium, true);
        const qreal titleHeight = QFontMetricsF(titleFont).height();
        const qreal percentHeight = QFontMetricsF(percentFont).height();
        const qreal contentWidth
            = std::max<qreal>(240, QFontMetricsF(titleFont).horizontalAdvance(title));
        const qreal contentHeight = 34 + 14 + titleHeight + 14 + 4 + 14 + percentHeight;
        const QSizeF cardSize(contentWidth + 56, contentHeight + 44);
        const QRectF card(
            QPointF(width() / 2.0 - cardSize.width() / 2, height() / 2.0 - cardSize.height() / 2),
            cardSize);

        for (int i = 6; i >= 1; --i) {
            const qreal spread = i * 5.0;
            QPainterPath ring;
            ring.addRoundedRect(card.translated(0, 10).adjusted(-spread, -spread, spread, spread),
                16 + spread, 16 + spread);
            painter.fillPath(ring, QColor::fromRgbF(0, 0, 0, float(0.5 / 8)));
        }
        QPainterPath shape;
        shape.addRoundedRect(card, 16, 16);
        painter.fillPath(shape, Theme::Editor::card());
        QPainterPath border;
        border.addRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 15.5, 15.5);
        painter.setPen(QPen(Theme::line(), 1));
        painter.drawPath(border);

        qreal y = card.top() + 22;
        Symbols::draw(painter, QRectF(card.left(), y, card.width(), 34),
            QStringLiteral("square.and.arrow.up.circle.fill"), 34, Theme::Editor::accent());
        y += 34 + 14;
        painter.setFont(titleFont);
        painter.setPen(Theme::text());
        painter.drawText(QRectF(card.left(), y, card.width(), titleHeight), Qt::AlignCenter, title);
        y += titleHeight + 14;
        const QRectF track(card.center().x() - 120, y, 240, 4);
        QPainterPath trackPath;
        trackPath.addRoundedRect(track, 2, 2);
        painter.fillPath(trackPath, Theme::Editor::fill());
        QPainterPath done;
        done.addRoundedRect(
            QRectF(track.topLeft(), QSizeF(240 * std::clamp(progress_, 0.0, 1.0), 4)), 2, 2);
        painter.fillPath(done, Theme::Editor::accent());
        y += 4 + 14;
        painter.setFont(percentFont);
        painter.setPen(Theme::textDim());
        painter.drawText(QRectF(card.left(), y, card.width(), percentHeight), Qt::AlignCenter,
            VideoEditorView::percentText(progress_));
    }

private:
    double progress_ = 0;
};
} // namespace

QString VideoEditorView::percentText(double progress)
{
    const double clamped = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
    return QString::number(int(std::trunc(clamped * 100))) + u'%';
}

VideoEditorView::VideoEditorView(VideoEditorSession& session, VideoExport& exporter,
    QWidget* toolbar, QWidget* stage, QWidget* parent)
    : QWidget(parent)
    , doc_(session.doc())
    , session_(session)
    , exporter_(exporter)
    , toolbar_(toolbar)
    , stage_(stage)
{
    setAutoFillBackground(true);
    QPalette dark = Theme::darkPalette();
    dark.setColor(QPalette::Window, Theme::Editor::background());
    dark.setColor(QPalette::Highlight, Theme::Editor::accent());
    setPalette(dark);

    content_ = new QWidget(this);
    column_ = new QVBoxLayout(content_);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    column_->addWidget(toolbar_);
    row_ = new QHBoxLayout;
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(0);
    row_->addWidget(stage_, 1);
    inspector_ = placeholder("inspectorSlot", content_);
    inspector_->setFixedWidth(kInspectorWidth);
    row_->addWidget(inspector_);
    column_->addLayout(row_, 1);
    transport_ = placeholder("transportSlot", content_);
    timeline_ = placeholder("timelineSlot", content_);
    column_->addWidget(transport_);
    column_->addWidget(timeline_);

    cover_ = new ExportCover(this);
    cover_->hide();
    toast_ = new ToastCapsule(this);
    toast_->hide();

    // The inspector column slides in from the right edge and out again, the stage
    // narrowing and widening with it; the message capsule slides down from the top.
    inspectorSlide_ = new QVariantAnimation(this);
    inspectorSlide_->setDuration(kInspectorMs);
    inspectorSlide_->setEasingCurve(QEasingCurve::OutCubic);
    connect(inspectorSlide_, &QVariantAnimation::valueChanged, this,
        [this](const QVariant& width) { inspector_->setFixedWidth(width.toInt()); });
    connect(inspectorSlide_, &QVariantAnimation::finished, this, [this] {
        if (!session_.showInspector())
            inspector_->hide();
    });
    toastSlide_ = new QVariantAnimation(this);
    toastSlide_->setDuration(kToastMs);
    toastSlide_->setEasingCurve(QEasingCurve::OutCubic);
    toastSlide_->setStartValue(0.0);
    toastSlide_->setEndValue(1.0);
    connect(toastSlide_, &QVariantAnimation::valueChanged, this, [this] { placeOverlays(); });
    connect(toastSlide_, &QVariantAnimation::finished, this, [this] {
        if (!session_.toast())
            toast_->hide();
    });

    connect(&doc_, &VideoDoc::changed, this, &VideoEditorView::refresh);
    connect(&session_, &VideoEditorSession::changed, this, &VideoEditorView::refresh);
    connect(&exporter_, &VideoExport::changed, this, &VideoEditorView::refresh);
    inspectorShown_ = session_.showInspector();
    inspector_->setVisible(inspectorShown_);
    refresh();
}

QString VideoEditorView::toastSymbol() const
{
    return static_cast<ToastCapsule*>(toast_)->symbol();
}

void VideoEditorView::slide(QVariantAnimation* animation, QVariant from, QVariant to)
{
    animation->stop();
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->start();
}

QWidget* VideoEditorView::replace(QWidget* old, QWidget* replacement, QBoxLayout* layout)
{
    replacement->setParent(content_);
    layout->replaceWidget(old, replacement);
    replacement->show();
    delete old;
    return replacement;
}

void VideoEditorView::setInspector(QWidget* inspector)
{
    inspector->setFixedWidth(inspectorShown_ ? kInspectorWidth : 0);
    inspector_ = replace(inspector_, inspector, row_);
    inspector_->setVisible(inspectorShown_);
}

void VideoEditorView::setTransport(QWidget* transport)
{
    transport_ = replace(transport_, transport, column_);
}

void VideoEditorView::setTimeline(QWidget* timeline)
{
    timeline_ = replace(timeline_, timeline, column_);
}

void VideoEditorView::refresh()
{
    if (session_.showInspector() != inspectorShown_) {
        inspectorShown_ = session_.showInspector();
        const int from = inspector_->isVisible() ? inspector_->width() : 0;
        inspector_->show();
        slide(inspectorSlide_, from, inspectorShown_ ? kInspectorWidth : 0);
    }
    const bool exporting = exporter_.exporting();
    // Nothing in the editor reacts while an export runs; the message stays above the
    // dimming.
    content_->setEnabled(!exporting);
    cover_->setVisible(exporting);
    static_cast<ExportCover*>(cover_)->setProgress(exporter_.progress());
    auto* toast = static_cast<ToastCapsule*>(toast_);
    if (session_.toast()) {
        // A new message while one shows only changes the text in the same capsule.
        const bool arriving = !toastShown_;
        toast->setText(*session_.toast(), session_.toastIsFailure());
        toast->show();
        toast->raise();
        if (arriving)
            slide(toastSlide_, 0.0, 1.0);
        toastShown_ = true;
    } else if (toastShown_) {
        toastShown_ = false;
        slide(toastSlide_, toastSlide_->currentValue().toDouble(), 0.0);
    }
    placeOverlays();
}

void VideoEditorView::placeOverlays()
{
    content_->setGeometry(rect());
    cover_->setGeometry(rect());
    // Fully in, the capsule's top is kToastTop below the window's; fully out, it is just
    // above the window.
    const double in = toastSlide_->state() == QAbstractAnimation::Running
        ? toastSlide_->currentValue().toDouble()
        : (toastShown_ ? 1.0 : 0.0);
    const int hidden = -toast_->height() - 8;
    toast_->move((width() - toast_->width()) / 2, hidden + qRound((kToastTop - hidden) * in));
}

void VideoEditorView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
}

#include "imageeditor/CanvasStage.h"

#include "imagedoc/DropShadow.h"
#include "imagedoc/EditorDoc.h"
#include "imageeditor/AnnotCanvas.h"
#include "imageeditor/EditorSession.h"
#include "media/BackdropPreset.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>

CanvasStage::CanvasStage(EditorSession& session, AnnotCanvas& canvas, QWidget* parent)
    : QWidget(parent)
    , doc_(session.doc())
    , session_(session)
    , canvas_(canvas)
{
    canvas_.setParent(this);
    connect(&doc_, &EditorDoc::changed, this, &CanvasStage::follow);
    connect(&session_, &EditorSession::changed, this, &CanvasStage::follow);
    follow();
}

void CanvasStage::setViewportSize(const QSize& size)
{
    viewport_ = size;
    follow();
}

void CanvasStage::follow()
{
    const double f = session_.zoom() / doc_.scale();
    const Backdrop& backdrop = doc_.backdrop();
    const BackdropLayout layout = backdrop.layout(doc_.base().size());
    const QSize canvasSize = (QSizeF(layout.canvas) * f).toSize();
    const QSize content = canvasSize + QSize(2 * kMargin, 2 * kMargin);
    const QSize stage = content.expandedTo(viewport_);
    if (size() != stage)
        setFixedSize(stage);
    // Centred when smaller than the visible area.
    const QPoint origin(
        (stage.width() - canvasSize.width()) / 2, (stage.height() - canvasSize.height()) / 2);
    backdrop_ = QRect(origin, canvasSize);
    picture_
        = QRect(origin + (QPointF(layout.content.topLeft()) * f).toPoint(), canvas_.fittedSize());
    const QImage& base = doc_.base();
    radius_ = backdrop.enabled ? std::min(base.width(), base.height()) * backdrop.radius * f : 0;

    if (canvas_.geometry() != picture_)
        canvas_.setGeometry(picture_);
    if (radius_ > 0) {
        QPainterPath rounded;
        rounded.addRoundedRect(QRectF(QPointF(), QSizeF(picture_.size())), radius_, radius_);
        canvas_.setMask(QRegion(rounded.toFillPolygon().toPolygon()));
    } else {
        canvas_.clearMask();
    }
    update();
}

void CanvasStage::paintEvent(QPaintEvent*)
{
    const Backdrop& b = doc_.backdrop();
    const PaintedKey key{b.enabled, b.preset, b.shadow, radius_, backdrop_, picture_, size(),
        doc_.base().cacheKey()};
    if (paintedKey_ != key || painted_.size() != size() * devicePixelRatioF()) {
        paintedKey_ = key;
        painted_ = QPixmap(size() * devicePixelRatioF());
        painted_.setDevicePixelRatio(devicePixelRatioF());
        painted_.fill(Qt::transparent);
        QPainter painter(&painted_);
        painter.setRenderHint(QPainter::Antialiasing);
        // Drawing systems with y up lift a shadow with a positive offset: this one goes down.
        const QPointF down(0, -8);
        if (b.enabled) {
            const QRectF area(backdrop_);
            QPainterPath outline;
            outline.addRect(area);
            const auto fill = [&](QPainter& p) {
                const BackdropPreset* preset = BackdropPreset::find(b.preset);
                if (!preset)
                    preset = &BackdropPreset::all().front();
                std::optional<QImage> cover;
                if (preset->usesImage)
                    cover = doc_.coverPreview();
                if (cover) {
                    // Fills the frame, aspect kept, the overflow cut off.
                    const QSizeF covered
                        = QSizeF(cover->size()).scaled(area.size(), Qt::KeepAspectRatioByExpanding);
                    const QRectF target(
                        area.center() - QPointF(covered.width(), covered.height()) / 2, covered);
                    p.save();
                    p.setClipRect(area);
                    p.drawImage(target, *cover);
                    p.restore();
                } else {
                    p.fillRect(area, preset->style(area));
                }
            };
            DropShadow{down, 20, QColor(0, 0, 0, 128)}.paint(painter, outline, fill);
        }
        // The picture's own shadow, under the canvas.
        QPainterPath picture;
        picture.addRoundedRect(QRectF(picture_), radius_, radius_);
        const double blur = b.enabled ? std::max(0.03 * picture_.width(), 6.0) : 20;
        const int alpha = !b.enabled || b.shadow ? 128 : 0;
        if (alpha > 0)
            DropShadow{down, blur, QColor(0, 0, 0, alpha)}.paint(
                painter, picture, [&](QPainter& p) { p.fillPath(picture, Qt::black); });
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, painted_);
}

#include "videoeditor/VideoStage.h"

#include "core/TextLookup.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "video/PreviewPlayer.h"
#include "video/TimeTexts.h"
#include "video/VideoDoc.h"
#include "videoeditor/PlayerSurface.h"
#include "videoeditor/StageOverlays.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace
{
constexpr qreal kBoxRadius = 8;
constexpr qreal kChipInset = 10;
constexpr qreal kGlyphSide = 58;

QPainterPath roundedBox(const QRectF& r)
{
    QPainterPath path;
    path.addRoundedRect(r, kBoxRadius, kBoxRadius);
    return path;
}

// A capsule label of the stage's corners: a symbol and a short text, white on dark.
QSizeF chipSize(const QString& text)
{
    const QFontMetricsF metrics(Theme::font(11, QFont::DemiBold));
    return {8 + 11 + 4 + metrics.horizontalAdvance(text) + 8, metrics.height() + 8};
}

void stageChip(QPainter& painter, const QRectF& box, const QString& symbol, const QString& text)
{
    QPainterPath capsule;
    capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.fillPath(capsule, QColor::fromRgbF(0, 0, 0, 0.6f));
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.12f), 1));
    QPainterPath border;
    border.addRoundedRect(
        box.adjusted(0.5, 0.5, -0.5, -0.5), box.height() / 2 - 0.5, box.height() / 2 - 0.5);
    painter.drawPath(border);
    Symbols::draw(painter, QRectF(box.x() + 8, box.y(), 11, box.height()), symbol, 11, Qt::white);
    painter.setFont(Theme::font(11, QFont::DemiBold));
    painter.setPen(Qt::white);
    painter.drawText(QRectF(box.x() + 8 + 11 + 4, box.y(), box.width() - 31, box.height()),
        Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);
}

// The layer that starts and stops playback with a click; while paused it shows the play
// glyph, which lets the click through to the layer.
class ClickLayer : public QWidget
{
public:
    ClickLayer(VideoDoc& doc, QWidget* parent)
        : QWidget(parent)
        , doc_(doc)
    {
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            doc_.togglePlay();
    }

    void paintEvent(QPaintEvent*) override
    {
        if (doc_.playing())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF glyph(QPointF(width() / 2.0 - kGlyphSide / 2, height() / 2.0 - kGlyphSide / 2),
            QSizeF(kGlyphSide, kGlyphSide));
        for (int i = 3; i >= 1; --i) {
            const qreal spread = i * 3.0;
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgbF(0, 0, 0, float(0.35 / 4)));
            painter.drawEllipse(glyph.adjusted(-spread, -spread, spread, spread));
        }
        painter.setBrush(QColor::fromRgbF(1, 1, 1, 0.14f));
        painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.2f), 1));
        painter.drawEllipse(glyph.adjusted(0.5, 0.5, -0.5, -0.5));
        // The triangle looks centred two points right of the middle.
        Symbols::draw(painter, glyph.translated(2, 0), QStringLiteral("play.fill"), 26, Qt::white);
    }

private:
    VideoDoc& doc_;
};

// The border and the corner labels over the box; it takes no clicks.
class Decoration : public QWidget
{
public:
    Decoration(VideoStage& stage, QWidget* parent)
        : QWidget(parent)
        , stage_(stage)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.06f), 1));
        painter.drawPath(roundedBox(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5)));

        // Top right: the zoom, then the speed, 5 apart.
        std::vector<std::pair<QString, QString>> chips;
        if (const auto zoom = stage_.zoomLabel())
            chips.emplace_back(QStringLiteral("plus.magnifyingglass"), *zoom);
        if (const auto speed = stage_.speedLabel())
            chips.emplace_back(QStringLiteral("gauge.with.dots.needle.67percent"), *speed);
        qreal right = width() - kChipInset;
        for (auto it = chips.rbegin(); it != chips.rend(); ++it) {
            const QSizeF size = chipSize(it->second);
            stageChip(painter, QRectF(QPointF(right - size.width(), kChipInset), size), it->first,
                it->second);
            right -= size.width() + 5;
        }
        if (const auto hint = stage_.hintLabel()) {
            const QString symbol = stage_.layer() == VideoStage::Layer::zoom
                ? QStringLiteral("scope")
                : QStringLiteral("rectangle.dashed");
            const QSizeF size = chipSize(*hint);
            stageChip(painter,
                QRectF(QPointF(kChipInset, height() - kChipInset - size.height()), size), symbol,
                *hint);
        }
    }

private:
    VideoStage& stage_;
};
} // namespace

VideoStage::VideoStage(VideoDoc& doc, PreviewPlayer* player, QWidget* parent)
    : QWidget(parent)
    , doc_(doc)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(10, 10);
    boxWidget_ = new QWidget(this);
    surface_ = new PlayerSurface(player, boxWidget_);
    click_ = new ClickLayer(doc_, boxWidget_);
    zoom_
        = new ZoomFocusOverlay([this](QPointF centre) { doc_.setZoomCenter(centre); }, boxWidget_);
    blur_ = new BlurRectOverlay(
        [this](QRectF rect) {
            // A rectangle drawn past the picture is cut at its edge; one wholly outside
            // changes nothing.
            const QRectF inside = rect.intersected(QRectF(0, 0, 1, 1));
            if (!inside.isEmpty())
                doc_.setRect(inside);
        },
        boxWidget_);
    decoration_ = new Decoration(*this, boxWidget_);
    connect(&doc_, &VideoDoc::changed, this, &VideoStage::refresh);
    refresh();
}

void VideoStage::setPlayer(PreviewPlayer* player)
{
    surface_->setPlayer(player);
}

QRectF VideoStage::fitBox(QSizeF stage, QSize pixels)
{
    const qreal aw = std::max(stage.width() - 48, 10.0);
    const qreal ah = std::max(stage.height() - 40, 10.0);
    const qreal a = pixels.height() > 0 ? qreal(pixels.width()) / pixels.height() : 16.0 / 9.0;
    const QSizeF size = aw / ah > a ? QSizeF(a * ah, ah) : QSizeF(aw, aw / a);
    return {QPointF(stage.width() / 2 - size.width() / 2, stage.height() / 2 - size.height() / 2),
        size};
}

QRectF VideoStage::box() const
{
    return fitBox(QSizeF(size()), doc_.pixelSize());
}

QWidget* VideoStage::interactionLayer() const
{
    switch (layer_) {
    case Layer::zoom:
        return zoom_;
    case Layer::blur:
        return blur_;
    case Layer::click:
        break;
    }
    return click_;
}

std::optional<QString> VideoStage::zoomLabel() const
{
    const double t = doc_.current();
    for (const Segment& s : doc_.segments()) {
        if (s.kind == SegmentKind::zoom && s.start <= t && t <= s.end)
            return formatScale(s.scale);
    }
    return std::nullopt;
}

std::optional<QString> VideoStage::speedLabel() const
{
    const double t = doc_.current();
    for (const Segment& s : doc_.segments()) {
        if (s.kind == SegmentKind::speed && s.start <= t && t <= s.end)
            return formatRate(s.rate * doc_.globalRate());
    }
    if (doc_.globalRate() != 1)
        return formatRate(doc_.globalRate());
    return std::nullopt;
}

std::optional<QString> VideoStage::hintLabel() const
{
    const std::optional<Segment> selected = doc_.selectedSegment();
    if (!selected || doc_.playing())
        return std::nullopt;
    if (selected->kind == SegmentKind::zoom)
        return L("Bấm hoặc kéo để chọn chỗ phóng to");
    if (selected->kind == SegmentKind::blur)
        return L("Kéo để chọn vùng che");
    return std::nullopt;
}

void VideoStage::refresh()
{
    const std::optional<Segment> selected = doc_.selectedSegment();
    Layer layer = Layer::click;
    if (selected && !doc_.playing()) {
        if (selected->kind == SegmentKind::zoom)
            layer = Layer::zoom;
        else if (selected->kind == SegmentKind::blur)
            layer = Layer::blur;
    }
    // A blur overlay shown for another segment, or shown again, starts without a drag.
    const std::optional<QUuid> overlayFor
        = layer == Layer::click ? std::nullopt : std::optional<QUuid>(selected->id);
    if (layer != layer_ || overlayFor != overlayFor_)
        blur_->resetDrag();
    layer_ = layer;
    overlayFor_ = overlayFor;
    if (layer == Layer::zoom)
        zoom_->setZoom(*selected);
    if (layer == Layer::blur)
        blur_->setRect(selected->rect);
    click_->setVisible(layer == Layer::click);
    zoom_->setVisible(layer == Layer::zoom);
    blur_->setVisible(layer == Layer::blur);
    click_->update();
    decoration_->update();
    placeBox();
}

void VideoStage::placeBox()
{
    const QRect box = this->box().toRect();
    if (boxWidget_->geometry() != box)
        boxWidget_->setGeometry(box);
    const QRect inner(QPoint(0, 0), box.size());
    for (QWidget* child : {static_cast<QWidget*>(surface_), click_, static_cast<QWidget*>(zoom_),
             static_cast<QWidget*>(blur_), decoration_})
        child->setGeometry(inner);
    // Rounded corners for the picture and whatever lies over it.
    boxWidget_->setMask(QRegion(roundedBox(QRectF(inner)).toFillPolygon().toPolygon()));
    update();
}

void VideoStage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeBox();
}

void VideoStage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::Editor::background());
    painter.setRenderHint(QPainter::Antialiasing);
    // A soft shadow below the box: rings of faint black, wider and fainter outwards.
    const QRectF box = this->box().translated(0, 10);
    for (int i = 6; i >= 1; --i) {
        const qreal spread = i * 4.0;
        QPainterPath ring;
        ring.addRoundedRect(box.adjusted(-spread, -spread, spread, spread), kBoxRadius + spread,
            kBoxRadius + spread);
        painter.fillPath(ring, QColor::fromRgbF(0, 0, 0, float(0.55 / 8)));
    }
}

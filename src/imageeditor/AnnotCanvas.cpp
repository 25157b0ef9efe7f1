#include "imageeditor/AnnotCanvas.h"

#include "imagedoc/AnnotRenderer.h"
#include "imagedoc/EditorDoc.h"
#include "imagedoc/ImageEffects.h"
#include "imageeditor/Checkerboard.h"
#include "imageeditor/EditorSession.h"
#include "imageeditor/InlineTextEdit.h"
#include "media/GaussianBlur.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <cmath>

namespace
{

const QColor kPink(255, 55, 95);
const QColor kBlue(10, 132, 255);

bool squareShape(AnnotTool tool)
{
    switch (tool) {
    case AnnotTool::rect:
    case AnnotTool::ellipse:
    case AnnotTool::blur:
    case AnnotTool::spotlight:
    case AnnotTool::erase:
        return true;
    default:
        return false;
    }
}

// Drawn beneath the other annotations, whatever their place in the list.
bool underlaid(AnnotTool tool)
{
    return tool == AnnotTool::blur || tool == AnnotTool::translation
        || tool == AnnotTool::spotlight;
}

std::vector<Annot>::iterator findId(std::vector<Annot>& annots, const QUuid& id)
{
    return std::find_if(annots.begin(), annots.end(), [&](const Annot& a) { return a.id == id; });
}

// Duplicating is Alt-drag; X11 window managers often take Alt-drag to move windows, so
// Ctrl-drag duplicates as well.
bool duplicating(Qt::KeyboardModifiers modifiers)
{
    return modifiers & (Qt::AltModifier | Qt::ControlModifier);
}

} // namespace

AnnotCanvas::AnnotCanvas(EditorSession& session, QWidget* parent)
    : QWidget(parent)
    , doc_(session.doc())
    , session_(session)
{
    // Every pixel is painted: the grid, the picture and the marks over it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    connect(&doc_, &EditorDoc::changed, this, &AnnotCanvas::follow);
    connect(&session_, &EditorSession::changed, this, &AnnotCanvas::follow);
    follow();
}

QSize AnnotCanvas::fittedSize() const
{
    const QSizeF points = doc_.imageSize() * (session_.zoom() / doc_.scale());
    return QSize(std::max(1, qRound(points.width())), std::max(1, qRound(points.height())));
}

double AnnotCanvas::drawFactor() const
{
    const double w = doc_.imageSize().width();
    return w > 0 ? width() / w : 1;
}

QPointF AnnotCanvas::toImage(const QPointF& point) const
{
    const double k = doc_.scale() / session_.zoom();
    const QSizeF size = doc_.imageSize();
    const auto clamp = [](double v, double high) {
        if (!(v > 0)) // negative or NaN
            return 0.0;
        return std::min(v, high);
    };
    return {clamp(point.x() * k, size.width()), clamp(point.y() * k, size.height())};
}

QPointF AnnotCanvas::constrained(const QPointF& o, const QPointF& p) const
{
    const double dx = p.x() - o.x();
    const double dy = p.y() - o.y();
    if (squareShape(doc_.tool())) {
        const double side = std::max(std::abs(dx), std::abs(dy));
        return {o.x() + (p.x() >= o.x() ? side : -side), o.y() + (p.y() >= o.y() ? side : -side)};
    }
    const double step = M_PI / 4;
    // std::round takes halves away from zero.
    const double n = std::round(std::atan2(dy, dx) / step);
    const double length = std::hypot(dx, dy);
    return o + length * QPointF(std::cos(n * step), std::sin(n * step));
}

InlineTextEdit* AnnotCanvas::textField() const
{
    return field_ && field_->isVisible() ? field_ : nullptr;
}

void AnnotCanvas::follow()
{
    const QSize size = fittedSize();
    if (size != this->size())
        setFixedSize(size);
    followTextField();
    update();
}

void AnnotCanvas::followTextField()
{
    const auto& editing = doc_.editingTextID();
    const Annot* annot = nullptr;
    if (editing)
        for (const Annot& a : doc_.annots())
            if (a.id == *editing)
                annot = &a;
    if (!annot) {
        if (field_ && field_->isVisible()) {
            const bool hadFocus = field_->hasFocus();
            fieldFor_.reset();
            field_->hide();
            if (hadFocus)
                setFocus();
        }
        return;
    }
    if (!field_) {
        field_ = new InlineTextEdit(this);
        connect(field_, &QLineEdit::textEdited, this,
            [this](const QString& text) { doc_.setEditingText(text); });
        connect(field_, &QLineEdit::returnPressed, this, &AnnotCanvas::commitText);
        // A box left empty goes with the keyboard: a stray click leaves nothing behind.
        connect(field_, &InlineTextEdit::escaped, this, [this] {
            if (field_->text().trimmed().isEmpty())
                commitText();
            setFocus();
        });
    }
    if (field_->text() != annot->text)
        field_->setText(annot->text);
    // Restyling re-polishes the field: only when the annotation's look really changed.
    const InlineTextEdit::Look look
        = InlineTextEdit::lookFor(*annot, session_.zoom(), doc_.scale());
    if (fieldFor_ != annot->id || !(field_->look() == look))
        field_->setLook(look);
    if (fieldFor_ != annot->id) {
        fieldFor_ = annot->id;
        field_->show();
        field_->setFocus();
    }
}

void AnnotCanvas::commitText()
{
    doc_.commitText();
}

void AnnotCanvas::paintEvent(QPaintEvent*)
{
    // A moved annotation of the top layer is drawn over the others while it moves; blurs,
    // translation boxes and spotlights keep their place in the stack.
    std::optional<QUuid> live;
    if (moving_ && !underlaid(moving_->tool))
        live = moving_->id;
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), annotationLayer(live));
    painter.setRenderHint(QPainter::Antialiasing);
    drawMarks(painter, drawFactor(), live);
}

namespace
{
bool usesBlurredCopy(const Annot& a)
{
    return a.tool == AnnotTool::blur && a.style == 1;
}
} // namespace

const AnnotCanvas::ViewCopies& AnnotCanvas::viewCopies(QSize pixels, bool needsBlur)
{
    const QImage& base = doc_.base();
    if (view_.baseKey != base.cacheKey() || view_.pixels != pixels) {
        view_ = ViewCopies{};
        view_.baseKey = base.cacheKey();
        view_.pixels = pixels;
        if (pixels.width() < base.width() && pixels.height() < base.height())
            view_.base = base.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    // The document makes its pixellated copy in the background: it may arrive after the
    // base image.
    if (!view_.base.isNull() && !view_.pixelated) {
        if (const auto& pixelated = doc_.pixelated())
            view_.pixelated
                = pixelated->scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    if (view_.base.isNull()) {
        // At the picture's own size or larger: the document's copies serve as they are,
        // once its workers have made them.
        const EditorDoc::RenderInputs inputs = doc_.renderInputs();
        view_.pixelated = inputs.pixelated;
        view_.blurred = inputs.blurred;
        return view_;
    }
    if (needsBlur && !view_.blurred) {
        // The blur of the picture at the screen's scale: the same look as the whole
        // picture's blur shown at this size, at a fraction of the cost. The whole
        // picture's copy, which exports use, is made in the background meanwhile.
        // A blur this wide is smooth at a quarter of the pixels too: blurred at a smaller
        // size and scaled back up, it looks the same and costs a fraction.
        const double sigma
            = ImageEffects::blurSigma(base.width()) * pixels.width() / double(base.width());
        const int shrink = std::clamp(int(sigma / 4), 1, 4);
        QImage blurred = shrink == 1
            ? view_.base.copy()
            : view_.base.scaled(pixels / shrink, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        gaussianBlurInPlace(blurred, sigma / shrink);
        if (shrink > 1)
            blurred = blurred.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        view_.blurred = std::move(blurred);
        doc_.prepareBlurredCopy();
    }
    return view_;
}

const QImage& AnnotCanvas::annotationLayer(const std::optional<QUuid>& live)
{
    const QImage& base = doc_.base();
    std::vector<Annot> settled;
    settled.reserve(doc_.annots().size());
    for (const Annot& a : doc_.annots())
        if (a.id != live)
            settled.push_back(a);
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (layer_.size() == pixels && layerBaseKey_ == base.cacheKey() && layerAnnots_ == settled
        && layerSkip_ == doc_.editingTextID() && layerPixelated_ == doc_.pixelated().has_value()
        && layerBlurred_ == doc_.blurred().has_value())
        return layer_;

    const bool needsBlur = std::any_of(settled.begin(), settled.end(), usesBlurredCopy);
    const ViewCopies& view = viewCopies(pixels, needsBlur);
    layer_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    layer_.setDevicePixelRatio(ratio);
    // The grid shows through where the picture is transparent.
    QPainter painter(&layer_);
    Checkerboard::paint(painter, QRectF(QPointF(), QSizeF(size())));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(), QSizeF(size())), view.base.isNull() ? base : view.base);
    painter.setRenderHint(QPainter::Antialiasing);
    const double f = drawFactor();
    painter.scale(f, f);
    const AnnotSources sources{
        base, view.pixelated ? &*view.pixelated : nullptr, view.blurred ? &*view.blurred : nullptr};
    AnnotRenderer::render(painter, settled, sources, doc_.editingTextID());
    painter.end();
    layerBaseKey_ = base.cacheKey();
    layerAnnots_ = std::move(settled);
    layerSkip_ = doc_.editingTextID();
    layerPixelated_ = doc_.pixelated().has_value();
    layerBlurred_ = doc_.blurred().has_value();
    return layer_;
}

void AnnotCanvas::drawMarks(QPainter& painter, double f, const std::optional<QUuid>& live)
{
    painter.save();
    painter.scale(f, f);
    const auto& draft = doc_.draft();
    bool needsBlur = draft && usesBlurredCopy(*draft);
    if (live)
        for (const Annot& a : doc_.annots())
            needsBlur = needsBlur || (a.id == *live && usesBlurredCopy(a));
    const ViewCopies& view = viewCopies((QSizeF(size()) * devicePixelRatioF()).toSize(), needsBlur);
    const AnnotSources sources{doc_.base(), view.pixelated ? &*view.pixelated : nullptr,
        view.blurred ? &*view.blurred : nullptr};
    if (live)
        for (const Annot& a : doc_.annots())
            if (a.id == *live)
                AnnotRenderer::draw(painter, a, sources);

    const auto dashed = [f](const QColor& color, double width) {
        QPen pen(color, width / f);
        pen.setDashPattern({6 / width, 4 / width}); // in pen widths
        pen.setDashOffset(0);
        return pen;
    };
    if (draft) {
        if (draft->tool == AnnotTool::erase) {
            QColor fill = kPink;
            fill.setAlphaF(0.25f);
            painter.setBrush(fill);
            painter.setPen(dashed(kPink, 2));
            painter.drawRect(draft->rect());
        } else {
            AnnotRenderer::draw(painter, *draft, sources);
        }
    }
    if (const auto& selected = doc_.selectedID()) {
        for (const Annot& a : doc_.annots()) {
            if (a.id != *selected)
                continue;
            const double grow = 4 / f;
            painter.setBrush(Qt::NoBrush);
            painter.setPen(dashed(kBlue, 1.5));
            painter.drawRect(a.bounds().adjusted(-grow, -grow, grow, grow));
        }
    }
    if (const auto& crop = doc_.cropRect()) {
        QPainterPath dim;
        dim.setFillRule(Qt::OddEvenFill);
        dim.addRect(QRectF(QPointF(), doc_.imageSize()));
        dim.addRect(*crop);
        painter.fillPath(dim, QColor(0, 0, 0, qRound(0.55 * 255)));
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::white, 2 / f));
        painter.drawRect(*crop);
    }
    painter.restore();
}

void AnnotCanvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || dragging_)
        return;
    dragging_ = true;
    pressLocation_ = event->position();
    dragChanged(event->position(), event->modifiers());
}

void AnnotCanvas::mouseMoveEvent(QMouseEvent* event)
{
    if (dragging_)
        dragChanged(event->position(), event->modifiers());
}

void AnnotCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !dragging_)
        return;
    // A release away from the last move still counts as a move there.
    if (event->position() != lastLocation_)
        dragChanged(event->position(), event->modifiers());
    dragging_ = false;
    dragEnded();
}

void AnnotCanvas::enterEvent(QEnterEvent*)
{
    switch (doc_.tool()) {
    case AnnotTool::select:
        setCursor(Qt::ArrowCursor);
        break;
    case AnnotTool::text:
        setCursor(Qt::IBeamCursor);
        break;
    case AnnotTool::picker:
        setCursor(Qt::PointingHandCursor);
        break;
    default:
        setCursor(Qt::CrossCursor);
    }
}

void AnnotCanvas::dragChanged(const QPointF& location, Qt::KeyboardModifiers modifiers)
{
    lastLocation_ = location;
    const QPointF p = toImage(location);
    if (!dragOrigin_) {
        dragOrigin_ = toImage(pressLocation_);
        beginDrag(*dragOrigin_, modifiers);
    }
    const QPointF o = *dragOrigin_;
    const double dx = p.x() - o.x();
    const double dy = p.y() - o.y();

    switch (doc_.tool()) {
    case AnnotTool::select: {
        if (!moving_)
            return;
        std::vector<Annot> annots = doc_.annots();
        auto it = findId(annots, moving_->id);
        if (it == annots.end())
            return;
        // Always from the state at the press, so the annotation never drifts.
        *it = moving_->moved(dx, dy);
        doc_.setAnnots(std::move(annots));
        return;
    }
    case AnnotTool::crop:
        doc_.setCropRect(
            QRectF(std::min(o.x(), p.x()), std::min(o.y(), p.y()), std::abs(dx), std::abs(dy)));
        return;
    case AnnotTool::pen:
    case AnnotTool::highlighter:
        if (auto draft = doc_.draft()) {
            draft->points.push_back(p);
            doc_.setDraft(draft);
        }
        return;
    case AnnotTool::text:
    case AnnotTool::picker:
        return;
    case AnnotTool::counter: {
        if (!placingCounter_)
            return;
        std::vector<Annot> annots = doc_.annots();
        auto it = findId(annots, *placingCounter_);
        if (it == annots.end())
            return;
        const double radius = std::max(it->width * 4.5, 14.0);
        std::vector<QPointF> points = std::hypot(dx, dy) > 1.2 * radius ? std::vector<QPointF>{o, p}
                                                                        : std::vector<QPointF>{o};
        if (points == it->points)
            return;
        it->points = std::move(points);
        doc_.setAnnots(std::move(annots));
        return;
    }
    default:
        if (auto draft = doc_.draft()) {
            const QPointF q = modifiers & Qt::ShiftModifier ? constrained(o, p) : p;
            draft->points = {o, q};
            doc_.setDraft(draft);
        }
    }
}

void AnnotCanvas::beginDrag(const QPointF& o, Qt::KeyboardModifiers modifiers)
{
    if (doc_.editingTextID())
        commitText();
    switch (doc_.tool()) {
    case AnnotTool::select: {
        const std::optional<Annot> hit = doc_.hitTest(o);
        if (!hit) {
            doc_.setSelectedID(std::nullopt);
            return;
        }
        const auto chosen = doc_.pressAnnotation(hit->id, duplicating(modifiers));
        if (!chosen)
            return;
        for (const Annot& a : doc_.annots())
            if (a.id == *chosen)
                moving_ = a;
        return;
    }
    case AnnotTool::crop:
        doc_.setCropRect(std::nullopt);
        return;
    case AnnotTool::text:
        doc_.placeText(o);
        return;
    case AnnotTool::counter:
        placingCounter_ = doc_.placeCounter(o);
        return;
    case AnnotTool::picker:
        doc_.pickColor(o);
        return;
    default: {
        doc_.setSelectedID(std::nullopt);
        Annot draft;
        draft.tool = doc_.tool();
        draft.points = {o, o};
        draft.color = doc_.color();
        draft.width = doc_.width();
        draft.style = doc_.currentStyle();
        doc_.setDraft(draft);
    }
    }
}

void AnnotCanvas::dragEnded()
{
    doc_.commitDraft();
    resetDrag();
}

void AnnotCanvas::resetDrag()
{
    dragOrigin_.reset();
    moving_.reset();
    placingCounter_.reset();
}

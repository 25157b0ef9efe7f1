#include "imagedoc/EditorDoc.h"

#include "clipboard/Pasteboard.h"
#include "core/BackgroundJob.h"
#include "core/TextLookup.h"
#include "imagedoc/ImageEffects.h"

#include <QMimeData>
#include <QPointer>
#include <algorithm>
#include <cmath>

EditorDoc::EditorDoc(const QImage& image, double scale, MainQueue& queue, Pasteboard& pasteboard,
    Services services, QObject* parent)
    : QObject(parent)
    , queue_(queue)
    , pasteboard_(pasteboard)
    , services_(std::move(services))
    , base_(image)
    , scale_(scale)
    , original_(image)
{
    setWidth(3 * scale);
    prepareCopy(&EditorDoc::pixelated_, &ImageEffects::pixellate);
}

EditorDoc::EditorDoc(const QImage& image, double scale, MainQueue& queue, Pasteboard& pasteboard)
    : EditorDoc(image, scale, queue, pasteboard, Services{})
{
}

void EditorDoc::chooseTool(AnnotTool tool)
{
    tool_ = tool;
    if (tool != AnnotTool::select)
        selectedID_.reset();
    emit changed();
}

void EditorDoc::setAnnots(std::vector<Annot> annots)
{
    annots_ = std::move(annots);
    emit changed();
}

Annot* EditorDoc::selectedAnnot()
{
    if (!selectedID_)
        return nullptr;
    auto it = std::find_if(
        annots_.begin(), annots_.end(), [&](const Annot& a) { return a.id == *selectedID_; });
    return it == annots_.end() ? nullptr : &*it;
}

const Annot* EditorDoc::selectedAnnot() const
{
    return const_cast<EditorDoc*>(this)->selectedAnnot();
}

int EditorDoc::currentStyle() const
{
    auto it = styles_.find(tool_);
    return it == styles_.end() ? 0 : it->second;
}

AnnotTool EditorDoc::styleTool() const
{
    const Annot* selected = selectedAnnot();
    if (selected && !styleOptions(selected->tool).empty())
        return selected->tool;
    return tool_;
}

int EditorDoc::activeStyle() const
{
    const Annot* selected = selectedAnnot();
    if (selected && selected->tool == styleTool())
        return selected->style;
    return currentStyle();
}

void EditorDoc::setStyle(int style)
{
    styles_[tool_] = style;
    if (Annot* selected = selectedAnnot();
        selected && (selected->tool == tool_ || tool_ == AnnotTool::select)) {
        pushUndo();
        selected->style = style;
    }
    emit changed();
}

bool EditorDoc::hasTranslation() const
{
    return std::any_of(annots_.begin(), annots_.end(),
        [](const Annot& a) { return a.tool == AnnotTool::translation; });
}

EditorDoc::RenderInputs EditorDoc::renderInputs()
{
    const auto covers = [this](int style) {
        return std::any_of(annots_.begin(), annots_.end(), [style](const Annot& a) {
            return a.tool == AnnotTool::blur && a.style == style;
        }) || (draft_ && draft_->tool == AnnotTool::blur);
    };
    // A whole picture's effect takes longer than a frame on a large photo: a copy that a
    // cover needs is made in the background, and changed() tells when it is there.
    if (!blurred_.image && covers(1))
        prepareBlurredCopy();
    if (!pixelated_.image && covers(0))
        prepareCopy(&EditorDoc::pixelated_, &ImageEffects::pixellate);
    return {base_, pixelated_.image, blurred_.image};
}

void EditorDoc::prepareBlurredCopy()
{
    prepareCopy(&EditorDoc::blurred_, &ImageEffects::blurred);
}

void EditorDoc::prepareCopy(EffectCopy EditorDoc::*which, Effect effect)
{
    EffectCopy& copy = this->*which;
    if (copy.image || base_.isNull() || copy.makingKey == base_.cacheKey())
        return;
    copy.makingKey = base_.cacheKey();
    BackgroundJob<std::optional<QImage>>::run(
        this, [base = base_, effect](JobControl&) { return effect(base); },
        [this, which, key = copy.makingKey](std::optional<QImage> made) {
            EffectCopy& copy = this->*which;
            if (copy.makingKey == key)
                copy.makingKey = 0;
            if (copy.image || base_.cacheKey() != key)
                return;
            copy.image = std::move(made);
            emit changed();
        });
}

void EditorDoc::setBase(const QImage& image)
{
    if (afterErases([this, image] { setBase(image); }))
        return;
    replaceBase(image);
    emit changed();
}

void EditorDoc::replaceBase(const QImage& image)
{
    base_ = image;
    pixelated_.image.reset();
    blurred_.image.reset();
    prepareCopy(&EditorDoc::pixelated_, &ImageEffects::pixellate);
    pixelsCache_.reset();
    coverCache_.reset();
}

const PixelBuffer* EditorDoc::pixelBuffer()
{
    if (!pixelsCache_)
        pixelsCache_ = PixelBuffer::fromImage(base_);
    return pixelsCache_ ? &*pixelsCache_ : nullptr;
}

EditorDoc::Snapshot EditorDoc::current() const
{
    return {base_, annots_, backdrop_};
}

void EditorDoc::pushUndo()
{
    history_.record(current());
}

void EditorDoc::undo()
{
    if (afterErases([this] { undo(); }))
        return;
    if (const std::optional<Snapshot> previous = history_.undo(current()))
        restore(*previous);
}

void EditorDoc::redo()
{
    if (afterErases([this] { redo(); }))
        return;
    if (const std::optional<Snapshot> next = history_.redo(current()))
        restore(*next);
}

void EditorDoc::restore(const Snapshot& snapshot)
{
    if (afterErases([this, snapshot] { restore(snapshot); }))
        return;
    // The same picture keeps its caches: undoing an annotation must not rebuild the
    // blurred copy of the whole image.
    if (snapshot.base.cacheKey() != base_.cacheKey())
        setBase(snapshot.base);
    annots_ = snapshot.annots;
    backdrop_ = snapshot.backdrop;
    selectedID_.reset();
    editingTextID_.reset();
    emit changed();
}

void EditorDoc::deleteSelected()
{
    if (!selectedID_)
        return;
    pushUndo();
    const QUuid id = *selectedID_;
    std::erase_if(annots_, [&](const Annot& a) { return a.id == id; });
    selectedID_.reset();
    emit changed();
}

void EditorDoc::applyCrop()
{
    if (afterErases([this] { applyCrop(); }))
        return;
    if (!cropRect_) {
        setCropRect(std::nullopt);
        return;
    }
    const QRectF& f = *cropRect_;
    const int left = int(std::floor(f.left()));
    const int top = int(std::floor(f.top()));
    const QRect r(left, top, int(std::ceil(f.right())) - left, int(std::ceil(f.bottom())) - top);
    // A frame reaching past the picture cuts what lies inside it.
    const QRect inside = r.intersected(base_.rect());
    const QImage cut
        = (r.width() > 8 && r.height() > 8 && !inside.isEmpty()) ? base_.copy(inside) : QImage();
    if (cut.isNull()) {
        setCropRect(std::nullopt);
        return;
    }
    pushUndo();
    setBase(cut);
    for (Annot& a : annots_)
        a = a.moved(-r.x(), -r.y());
    cropRect_.reset();
    tool_ = AnnotTool::arrow;
    emit changed();
}

int EditorDoc::nextCounterNumber() const
{
    int highest = 0;
    for (const Annot& a : annots_)
        if (a.tool == AnnotTool::counter)
            highest = std::max(highest, a.number);
    return highest + 1;
}

void EditorDoc::erase(const QRectF& rect)
{
    if (base_.isNull() || rect.width() <= 2 || rect.height() <= 2)
        return;
    // Each erase fills the picture the one before it left.
    if (!afterErases([this, rect] { startFill(rect); }))
        startFill(rect);
}

std::optional<QImage> EditorDoc::filledOver(const QImage& image, const QRectF& rect)
{
    std::optional<PixelBuffer> pixels = PixelBuffer::fromImage(image);
    if (!pixels)
        return std::nullopt;
    pixels->fill(rect);
    QImage filled = pixels->toImage();
    if (filled.isNull())
        return std::nullopt;
    // The patch alone carries every line of texture at its edges straight across, in
    // streaks that show on photographs: it is smoothed into its surroundings.
    ImageEffects::blendHole(filled, rect);
    return filled;
}

void EditorDoc::startFill(const QRectF& rect)
{
    filling_ = true;
    fill_ = BackgroundJob<std::optional<QImage>>::run(
        this, [base = base_, rect](JobControl&) { return filledOver(base, rect); },
        [this](std::optional<QImage> filled) { landFill(std::move(filled)); });
}

void EditorDoc::landFill(std::optional<QImage> filled)
{
    filling_ = false;
    if (filled) {
        pushUndo();
        replaceBase(*filled);
        emit reported(L("Đã tẩy"));
    }
    // What was asked for meanwhile runs now, in the order it was asked, until another
    // erase starts filling.
    while (!filling_ && !waitingForErases_.empty()) {
        const std::function<void()> step = std::move(waitingForErases_.front());
        waitingForErases_.pop_front();
        step();
    }
    emit changed();
}

bool EditorDoc::afterErases(std::function<void()> step)
{
    if (!filling_)
        return false;
    waitingForErases_.push_back(std::move(step));
    return true;
}

void EditorDoc::finishErases()
{
    while (filling_)
        fill_.finish();
}

void EditorDoc::pickColor(const QPointF& point)
{
    if (base_.isNull())
        return;
    // The one pixel under the point, read as the erase and the translations read the
    // picture; converting the whole picture for it would take longer than a frame.
    const QPoint at(std::clamp(int(std::trunc(point.x())), 0, base_.width() - 1),
        std::clamp(int(std::trunc(point.y())), 0, base_.height() - 1));
    const std::optional<PixelBuffer> pixel
        = pixelsCache_ ? std::nullopt : PixelBuffer::fromImage(base_.copy(QRect(at, QSize(1, 1))));
    const PixelBuffer* pixels = pixelsCache_ ? &*pixelsCache_ : pixel ? &*pixel : nullptr;
    if (!pixels)
        return;
    const RGBA picked = pixelsCache_ ? pixels->color(point) : pixels->color(QPointF(0, 0));
    setColor(picked);
    const QString hex = hexString(picked);
    auto* data = new QMimeData;
    data->setText(hex);
    pasteboard_.write(data);
    emit reported(L("Đã sao chép mã màu %@", hex));
}

void EditorDoc::afterBusy(std::function<void()> then)
{
    if (!busy_ && !filling_) {
        then();
        return;
    }
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(this, &EditorDoc::changed, this, [this, connection, then] {
        if (busy_ || filling_)
            return;
        disconnect(*connection);
        then();
    });
}

std::optional<QUuid> EditorDoc::pressAnnotation(const QUuid& id, bool duplicate)
{
    auto hit
        = std::find_if(annots_.begin(), annots_.end(), [&](const Annot& a) { return a.id == id; });
    if (hit == annots_.end())
        return std::nullopt;
    pushUndo();
    Annot chosen = *hit;
    if (duplicate) {
        chosen.id = QUuid::createUuid();
        if (chosen.tool == AnnotTool::counter)
            chosen.number = nextCounterNumber();
        annots_.push_back(chosen);
    }
    selectedID_ = chosen.id;
    emit changed();
    return chosen.id;
}

QUuid EditorDoc::placeAt(AnnotTool tool, const QPointF& point)
{
    pushUndo();
    Annot placed;
    placed.tool = tool;
    placed.points = {point};
    placed.color = color_;
    placed.width = width_;
    if (tool == AnnotTool::counter)
        placed.number = nextCounterNumber();
    else
        placed.style = styles_.contains(tool) ? styles_.at(tool) : 0;
    annots_.push_back(placed);
    if (tool == AnnotTool::text)
        editingTextID_ = placed.id;
    emit changed();
    return placed.id;
}

void EditorDoc::setEditingText(const QString& text)
{
    for (Annot& a : annots_)
        if (editingTextID_ && a.id == *editingTextID_)
            a.text = text;
    emit changed();
}

void EditorDoc::commitText()
{
    if (editingTextID_) {
        const QUuid id = *editingTextID_;
        auto it = std::find_if(
            annots_.begin(), annots_.end(), [&](const Annot& a) { return a.id == id; });
        if (it != annots_.end()) {
            if (trimmedOfBlanks(it->text).isEmpty())
                std::erase_if(annots_, [&](const Annot& a) { return a.id == id; });
        }
    }
    editingTextID_.reset();
    emit changed();
}

void EditorDoc::commitDraft()
{
    if (!draft_)
        return;
    Annot d = std::move(*draft_);
    draft_.reset();
    const bool freehand = d.tool == AnnotTool::pen || d.tool == AnnotTool::highlighter;
    const QPointF span = d.last() - d.first();
    const bool areaTool
        = d.tool == AnnotTool::blur || d.tool == AnnotTool::spotlight || d.tool == AnnotTool::erase;
    const QRectF r = d.rect();
    const bool dropped = freehand
        ? d.points.size() < 2
        : (std::hypot(span.x(), span.y()) < 4 || (areaTool && (r.width() < 6 || r.height() < 6)));
    if (dropped) {
        emit changed();
        return;
    }
    if (d.tool == AnnotTool::erase) {
        emit changed();
        erase(r);
        return;
    }
    d.id = QUuid::createUuid();
    pushUndo();
    annots_.push_back(d);
    selectedID_ = d.id;
    emit changed();
}

void EditorDoc::revertToOriginal()
{
    if (afterErases([this] { revertToOriginal(); }))
        return;
    pushUndo();
    restore({original_, {}, Backdrop{}});
}

void EditorDoc::switchOnBackdrop()
{
    if (backdrop_.enabled)
        return;
    pushUndo();
    backdrop_.enabled = true;
    emit changed();
}

QString EditorDoc::trimmedOfBlanks(QString text)
{
    while (!text.isEmpty() && (text.front() == u' ' || text.front() == u'\t'))
        text.remove(0, 1);
    while (!text.isEmpty() && (text.back() == u' ' || text.back() == u'\t'))
        text.chop(1);
    return text;
}

std::optional<Annot> EditorDoc::hitTest(const QPointF& point) const
{
    for (auto it = annots_.rbegin(); it != annots_.rend(); ++it)
        if (it->bounds().adjusted(-8, -8, 8, 8).contains(point))
            return *it;
    return std::nullopt;
}

void EditorDoc::setSelectedColor(const RGBA& color)
{
    if (Annot* selected = selectedAnnot()) {
        pushUndo();
        selected->color = color;
        emit changed();
    }
}

void EditorDoc::setSelectedWidth(double width)
{
    if (Annot* selected = selectedAnnot()) {
        pushUndo();
        selected->width = width;
        emit changed();
    }
}

std::optional<QImage> EditorDoc::coverPreview()
{
    if (!coverCache_) {
        const int height = int(480.0 * base_.height() / std::max(base_.width(), 1));
        const QImage cover = coverImage(base_, QSize(480, height));
        if (cover.isNull())
            return std::nullopt;
        coverCache_ = cover;
    }
    return coverCache_;
}

std::vector<QPointF> demoLinePoints(
    double from, double through, double by, double width, double height)
{
    std::vector<QPointF> points;
    if (by == 0)
        return points;
    // Counted in steps rather than summed, so that the end is reached without drift.
    for (long i = 0;; ++i) {
        const double t = from + double(i) * by;
        if (by > 0 ? t > through : t < through)
            break;
        points.emplace_back(t * width, 0.72 * height);
    }
    return points;
}

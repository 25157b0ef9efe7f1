#include "videoeditor/timeline/TimelineCanvas.h"

#include "core/TextLookup.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "video/VideoDoc.h"
#include "videoeditor/SegmentLook.h"
#include "videoeditor/VideoEditorSession.h"
#include "videoeditor/timeline/TimelineDrawing.h"

#include <QFileInfo>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>

namespace
{

using M = TimelineMetrics;
using Target = TimelineHit::Target;
namespace P = Theme;

QColor faded(const QColor& c, qreal opacity)
{
    return P::withOpacity(c, opacity);
}

// A rounded rectangle bordered inside its edge, as the editor draws its cards.
void strokeInside(QPainter& p, const QRectF& r, qreal radius, const QColor& color, qreal width)
{
    const qreal h = width / 2;
    p.setPen(QPen(color, width));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(h, h, -h, -h), radius - h, radius - h);
    p.setPen(Qt::NoPen);
}

void fillRounded(QPainter& p, const QRectF& r, qreal radius, const QBrush& brush)
{
    p.setPen(Qt::NoPen);
    p.setBrush(brush);
    p.drawRoundedRect(r, radius, radius);
}

// Rounds the corners of what was drawn into `r` by painting the background back over
// them: much cheaper than clipping to a rounded path, which sends every later fill
// through a clip mask. `over` is what lay between the panel and the content.
void roundCorners(QPainter& p, const QRectF& r, qreal radius, const QColor& over = {})
{
    QPainterPath corners;
    corners.addRect(r);
    QPainterPath rounded;
    rounded.addRoundedRect(r, radius, radius);
    const QPainterPath outside = corners.subtracted(rounded);
    p.fillPath(outside, P::Editor::panel());
    if (over.isValid())
        p.fillPath(outside, over);
}

void laneBackground(QPainter& p, const QRectF& r)
{
    fillRounded(p, r, 6, P::withOpacity(Qt::white, 0.035));
    strokeInside(p, r, 6, P::withOpacity(Qt::white, 0.04), 1);
}

// A symbol and a text on a rounded badge with its top left at `topLeft`.
void badge(QPainter& p, QPointF topLeft, const QString& symbol, const QString& text,
    const QColor& fill, const QColor& textColor, qreal maxWidth)
{
    const QFont font = P::font(10, QFont::DemiBold);
    const QFontMetricsF fm(font);
    const qreal symbolW = symbol.isEmpty() ? 0 : 14;
    const qreal textW = std::min(fm.horizontalAdvance(text), maxWidth - 12 - symbolW);
    const QRectF r(topLeft, QSizeF(12 + symbolW + textW, fm.height() + 4));
    fillRounded(p, r, 4, fill);
    if (!symbol.isEmpty())
        Symbols::draw(p, QRectF(r.left() + 6, r.top(), 10, r.height()), symbol, 10, textColor);
    p.setFont(font);
    p.setPen(textColor);
    p.drawText(QRectF(r.left() + 6 + symbolW, r.top(), textW, r.height()),
        Qt::AlignVCenter | Qt::AlignLeft, fm.elidedText(text, Qt::ElideRight, textW));
    p.setPen(Qt::NoPen);
}

void hint(QPainter& p, const QRectF& lane, const QString& text, const QString& symbol = {})
{
    const QFont font = P::font(10, QFont::Medium);
    qreal x = lane.left() + 10;
    if (!symbol.isEmpty()) {
        Symbols::draw(p, QRectF(x, lane.top(), 10, lane.height()), symbol, 10, P::textFaint());
        x += 14;
    }
    p.setFont(font);
    p.setPen(P::textFaint());
    const QRectF box(x, lane.top(), std::max(lane.right() - x - 4, 0.0), lane.height());
    p.drawText(box, Qt::AlignVCenter | Qt::AlignLeft,
        QFontMetricsF(font).elidedText(text, Qt::ElideRight, box.width()));
    p.setPen(Qt::NoPen);
}

QString laneHint(SegmentKind kind)
{
    switch (kind) {
    case SegmentKind::zoom:
        return L("Bấm để thêm phóng to");
    case SegmentKind::blur:
        return L("Bấm để che một vùng");
    case SegmentKind::title:
        return L("Bấm để thêm tiêu đề");
    case SegmentKind::speed:
    case SegmentKind::cut:
        break;
    }
    return L("Bấm để đổi tốc độ · nhấn C để cắt bỏ một đoạn");
}

void paintBlock(QPainter& p, const QRectF& r, const Segment& s, bool selected)
{
    const QColor k = SegmentLook::kindColor(s.kind);
    if (selected) {
        // A soft glow in the kind's colour instead of a blurred shadow.
        for (int i = 3; i >= 1; --i)
            fillRounded(p, r.adjusted(-i * 1.5, -i * 1.5, i * 1.5, i * 1.5), 6 + i * 1.5,
                faded(k, 0.5 / (i + 1)));
    }
    QLinearGradient gradient(r.topLeft(), r.bottomLeft());
    gradient.setColorAt(0, faded(k, selected ? 0.95 : 0.6));
    gradient.setColorAt(1, faded(k, selected ? 0.8 : 0.45));
    fillRounded(p, r, 6, gradient);
    if (selected)
        strokeInside(p, r, 6, Qt::white, 1.5);
    else
        strokeInside(p, r, 6, faded(k, 0.9), 1);

    if (r.width() > 34) {
        const QFont font = P::font(10, QFont::DemiBold);
        const QRectF inner = r.adjusted(10, 0, -10, 0);
        Symbols::draw(p, QRectF(inner.left(), r.top(), 10, r.height()),
            SegmentLook::kindSymbol(s.kind), 10, Qt::white);
        const QRectF textBox = inner.adjusted(14, 0, 0, 0);
        if (textBox.width() > 0) {
            p.setFont(font);
            p.setPen(Qt::white);
            // One line, whatever breaks a title has: a break would stack the lines and
            // lift the first off the block's middle.
            p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
                QFontMetricsF(font).elidedText(
                    s.label().simplified(), Qt::ElideRight, textBox.width()));
            p.setPen(Qt::NoPen);
        }
    }
    if (selected) {
        const qreal cy = r.center().y() - 6;
        fillRounded(p, QRectF(r.left() + 3, cy, 2.5, 12), 1.25, faded(Qt::white, 0.85));
        fillRounded(p, QRectF(r.right() - 5.5, cy, 2.5, 12), 1.25, faded(Qt::white, 0.85));
    }
}

// A trim handle with its outer corners rounded and a grip in the middle.
void paintHandle(QPainter& p, const QRectF& r, bool leading)
{
    QPainterPath shape;
    shape.addRoundedRect(r, 6, 6);
    // Square off the inner side.
    shape.addRect(
        leading ? r.adjusted(r.width() / 2, 0, 0, 0) : r.adjusted(0, 0, -r.width() / 2, 0));
    shape.setFillRule(Qt::WindingFill);
    p.fillPath(shape.simplified(), P::Editor::yellow());
    fillRounded(p, QRectF(r.center().x() - 1, r.center().y() - 7, 2, 14), 1,
        P::withOpacity(Qt::black, 0.55));
}

} // namespace

TimelineCanvas::TimelineCanvas(VideoEditorSession& session, QWidget* parent)
    : QWidget(parent)
    , doc_(session.doc())
    , session_(session)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setFixedHeight(int(M::totalHeight()));
    connect(&doc_, &VideoDoc::changed, this, qOverload<>(&QWidget::update));
}

TimelineGeometry TimelineCanvas::mapping() const
{
    return TimelineGeometry(width(), doc_.duration());
}

QSize TimelineCanvas::sizeHint() const
{
    return QSize(600, int(M::totalHeight()));
}

void TimelineCanvas::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRectF clip = event->rect();
    // The panel's colour under the rows, whatever the scroll area would fill in.
    p.fillRect(clip, P::Editor::panel());
    const TimelineGeometry g = mapping();
    const double T = g.track();
    const auto& rows = M::rows();

    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TimelineRow& row = rows[i];
        const double top = M::rowTop(int(i));
        const QRectF rowRect(0, top, width(), row.height);
        if (!rowRect.intersects(clip))
            continue;
        const QRectF track(M::pad, top, T, row.height);
        switch (row.kind) {
        case TimelineRowKind::ruler: {
            p.save();
            p.translate(0, top);
            paintRuler(p, rulerMarks(doc_.duration(), T, M::pad, row.height, rulerTextWidth));
            p.restore();
            break;
        }
        case TimelineRowKind::lane: {
            laneBackground(p, track);
            bool any = false;
            for (const Segment& s : doc_.segments()) {
                if (s.kind != row.lane)
                    continue;
                any = true;
                const QRectF r = g.blockRect(s, top, row.height);
                if (r.intersects(clip.adjusted(-6, 0, 6, 0)))
                    paintBlock(p, r, s, doc_.selectedID() == s.id);
            }
            if (!any)
                hint(p, track, laneHint(row.lane));
            break;
        }
        case TimelineRowKind::video: {
            const double xs = g.xForTime(doc_.start());
            const double xe = g.xForTime(doc_.end());
            p.save();
            p.setClipRect(track, Qt::IntersectClip);
            p.fillRect(track, faded(Qt::white, 0.06));
            const auto& thumbs = doc_.thumbs();
            const double tw = T / double(std::max<std::size_t>(thumbs.size(), 1));
            for (std::size_t k = 0; k < thumbs.size(); ++k) {
                const QRectF frame(M::pad + double(k) * tw, top, tw, row.height);
                const QImage& img = thumbs[k];
                if (!frame.intersects(clip) || img.isNull())
                    continue;
                // Fill the frame, cropping the picture's overflow.
                const double scale
                    = std::max(frame.width() / img.width(), frame.height() / img.height());
                const QSizeF src(frame.width() / scale, frame.height() / scale);
                const QRectF source(
                    QPointF((img.width() - src.width()) / 2, (img.height() - src.height()) / 2),
                    src);
                p.drawImage(frame, img, source);
            }
            p.fillRect(QRectF(M::pad, top, xs - M::pad, row.height), faded(Qt::black, 0.7));
            p.fillRect(QRectF(xe, top, T + M::pad - xe, row.height), faded(Qt::black, 0.7));
            for (const Segment& s : doc_.segments()) {
                if (s.kind != SegmentKind::cut)
                    continue;
                const double x0 = g.xForTime(s.start);
                const QRectF r(x0, top, std::max(g.xForTime(s.end) - x0, 2.0), row.height);
                if (!r.intersects(clip))
                    continue;
                p.save();
                p.translate(r.topLeft());
                p.setClipRect(QRectF(QPointF(), r.size()), Qt::IntersectClip);
                paintStripes(p, r.size(), P::systemRed());
                p.restore();
                Symbols::draw(p, r, QStringLiteral("scissors"), 12, Qt::white);
            }
            const QString name = QFileInfo(doc_.path()).completeBaseName();
            if (!name.isEmpty())
                badge(p, QPointF(M::pad + std::max(xs - M::pad, 0.0) + 4, top + 4), {}, name,
                    P::withOpacity(Qt::black, 0.55), Qt::white, 220 - 8);
            p.restore();
            roundCorners(p, track, 6);
            const QRectF frame(xs - M::handleW, top, xe - xs + 2 * M::handleW, row.height);
            strokeInside(p, frame, 6, P::Editor::yellow(), 2);
            paintHandle(p, g.startHandle(doc_.start(), top, row.height), true);
            paintHandle(p, g.endHandle(doc_.end(), top, row.height), false);
            break;
        }
        case TimelineRowKind::audio: {
            laneBackground(p, track);
            if (doc_.hasAudio()) {
                const double gain = doc_.muted() ? 0.12 : std::max(doc_.volume(), 0.12);
                const QSizeF size(T, row.height - 6);
                p.save();
                p.translate(M::pad, top + 3);
                paintTrackWave(p, trackWaveBars(doc_.wave(), gain, waveDimRanges(g, doc_), size),
                    size, P::Editor::green());
                p.restore();
                if (doc_.muted())
                    badge(p, QPointF(M::pad + 6, top + (row.height - 18) / 2),
                        QStringLiteral("speaker.slash.fill"), L("Tắt tiếng"),
                        P::withOpacity(Qt::black, 0.6), Qt::white, T);
            } else if (doc_.opened()) {
                hint(p, track, L("Bản quay này không có tiếng."));
            }
            break;
        }
        case TimelineRowKind::music: {
            laneBackground(p, track);
            if (!doc_.musicPath()) {
                hint(p, track, L("Thêm nhạc nền"), QStringLiteral("plus"));
                break;
            }
            const QRectF block = musicBlockRect(g, doc_);
            p.save();
            p.setClipRect(block, Qt::IntersectClip);
            fillRounded(p, block, 6, faded(P::Editor::pink(), 0.22));
            strokeInside(p, block, 6, faded(P::Editor::pink(), 0.55), 1);
            const QRectF wave = block.adjusted(2, 3, -2, -3);
            p.translate(wave.topLeft());
            fillRects(p,
                musicWaveBars(
                    doc_.musicWave(), doc_.musicDuration(), doc_.map().outputDuration(),
                    doc_.musicVolume(), [this](double t) { return doc_.musicGain(t); },
                    wave.size()),
                faded(P::Editor::pink(), 0.9));
            p.translate(-wave.topLeft());
            badge(p, QPointF(block.left() + 5, top + (row.height - 18) / 2),
                QStringLiteral("music.note"), QFileInfo(*doc_.musicPath()).completeBaseName(),
                faded(P::Editor::pink(), 0.85), Qt::white, block.width() - 10);
            p.restore();
            roundCorners(p, block, 6, faded(Qt::white, 0.035));
            break;
        }
        }
    }

    // The playhead: a line through every row under a knob at the top.
    const double x = g.xForTime(doc_.current());
    const double h = M::totalHeight();
    p.fillRect(QRectF(x - 1, 0, 2, h), P::Editor::accent());
    const double k = kPlayheadKnobHalfWidth;
    QPainterPath knob;
    knob.moveTo(x - k, 3);
    knob.quadTo(x - k, 0, x - 3, 0);
    knob.lineTo(x + 3, 0);
    knob.quadTo(x + k, 0, x + k, 3);
    knob.lineTo(x + k, 10);
    knob.quadTo(x + k, 16, x, 16);
    knob.quadTo(x - k, 16, x - k, 10);
    knob.closeSubpath();
    p.fillPath(knob.translated(0, 1), P::withOpacity(Qt::black, 0.4));
    p.fillPath(knob, P::Editor::accent());
}

void TimelineCanvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF pos = event->position();
    pressed_ = timelineHitTest(mapping(), doc_, pos);
    pressPos_ = pos;
    pressing_ = true;
    switch (pressed_.target) {
    case Target::scrub:
    case Target::trimStart:
    case Target::trimEnd:
    case Target::block:
        // A drag's changes make one undo step, however long it takes.
        doc_.beginGesture();
        if (pressed_.target == Target::block)
            beginBlockDrag(pressed_.segment);
        dragTo(pos);
        break;
    default:
        break;
    }
}

void TimelineCanvas::mouseMoveEvent(QMouseEvent* event)
{
    if (!pressing_) {
        updateCursor(event->position());
        return;
    }
    dragTo(event->position());
}

void TimelineCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !pressing_)
        return;
    pressing_ = false;
    const TimelineHit released = timelineHitTest(mapping(), doc_, event->position());
    // Clicks count where they were released over what was pressed.
    const bool click = released.target == pressed_.target && released.kind == pressed_.kind;
    switch (pressed_.target) {
    case Target::lane:
        if (click) {
            const double t = (event->position().x() - M::pad) / mapping().track() * doc_.duration();
            doc_.addSegment(pressed_.kind, t);
        }
        break;
    case Target::audio:
        if (click) {
            session_.setPanel(VideoDoc::SidePanel::audio);
            session_.setShowInspector(true);
        }
        break;
    case Target::pickMusic:
        if (click)
            emit musicPickRequested();
        break;
    default:
        endDrag();
        break;
    }
    pressed_ = {};
    updateCursor(event->position());
}

void TimelineCanvas::beginBlockDrag(const QUuid& id)
{
    const auto& segments = doc_.segments();
    const auto it = std::find_if(
        segments.begin(), segments.end(), [&](const Segment& s) { return s.id == id; });
    if (it == segments.end())
        return;
    dragOrigin_ = *it;
    doc_.pause();
    doc_.setSelectedID(id);
    // Bring the playhead into the segment so the preview shows what is being edited.
    if (doc_.current() < dragOrigin_->start || doc_.current() > dragOrigin_->end)
        doc_.seek((dragOrigin_->start + dragOrigin_->end) * 0.5);
}

void TimelineCanvas::dragTo(QPointF pos)
{
    const TimelineGeometry g = mapping();
    switch (pressed_.target) {
    case Target::scrub:
        doc_.pause();
        doc_.seek(g.timeForX(pos.x()));
        break;
    case Target::trimStart:
        doc_.pause();
        // The pointer holds the handle's middle, half a handle left of the trim start.
        doc_.setStart(g.timeForX(pos.x() + M::handleW / 2));
        doc_.seek(doc_.start());
        break;
    case Target::trimEnd:
        doc_.pause();
        doc_.setEnd(g.timeForX(pos.x() - M::handleW / 2));
        doc_.seek(doc_.end());
        break;
    case Target::block: {
        if (!dragOrigin_)
            return;
        const Segment& o = *dragOrigin_;
        const double dt = g.timeDelta(pos.x() - pressPos_.x());
        switch (pressed_.zone) {
        case TimelineHit::Zone::body:
            doc_.moveSegment(o.id, o.start + dt, o.end + dt);
            break;
        case TimelineHit::Zone::leading:
            doc_.moveSegment(o.id, o.start + dt, o.end);
            break;
        case TimelineHit::Zone::trailing:
            doc_.moveSegment(o.id, o.start, o.end + dt);
            break;
        }
        break;
    }
    default:
        break;
    }
}

void TimelineCanvas::endDrag()
{
    dragOrigin_.reset();
    doc_.endGesture();
}

void TimelineCanvas::updateCursor(QPointF pos)
{
    const TimelineHit h = timelineHitTest(mapping(), doc_, pos);
    switch (h.target) {
    case Target::trimStart:
    case Target::trimEnd:
        setCursor(Qt::SizeHorCursor);
        break;
    case Target::block:
        setCursor(h.zone == TimelineHit::Zone::body ? Qt::PointingHandCursor : Qt::SizeHorCursor);
        break;
    case Target::pickMusic:
        setCursor(Qt::PointingHandCursor);
        break;
    case Target::audio:
        // Only the music block shows the hand; the audio row is a plain click target.
        setCursor(pos.y() >= M::rowTop(M::rowIndex(TimelineRowKind::music)) ? Qt::PointingHandCursor
                                                                            : Qt::ArrowCursor);
        break;
    default:
        unsetCursor();
        break;
    }
}

bool TimelineCanvas::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const TimelineHit h = timelineHitTest(mapping(), doc_, help->pos());
        QString tip;
        if (h.target == Target::trimStart || h.target == Target::trimEnd)
            tip = L("Kéo để cắt đầu / cuối video");
        else if (h.target == Target::block)
            tip = L("Kéo để dời · kéo mép để đổi độ dài");
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QWidget::event(event);
}

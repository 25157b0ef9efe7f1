#include "videoeditor/timeline/TimelineView.h"

#include "core/TextLookup.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "video/VideoDoc.h"
#include "videoeditor/SegmentLook.h"
#include "videoeditor/VideoEditorSession.h"
#include "videoeditor/timeline/TimelineCanvas.h"
#include "videoeditor/timeline/TimelineGeometry.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace
{

using M = TimelineMetrics;
namespace P = Theme;

constexpr int kMarginV = 12;
constexpr int kMarginRight = 14;
// The thin scroll bar of a zoomed timeline sits in the bottom margin, below the rows.
constexpr int kScrollBarH = 8;

struct RowLabel {
    QString symbol;
    QString title;
    QColor color;
};

RowLabel labelOf(const TimelineRow& row)
{
    switch (row.kind) {
    case TimelineRowKind::ruler:
        return {};
    case TimelineRowKind::lane:
        return {SegmentLook::kindSymbol(row.lane), displayName(row.lane),
            SegmentLook::kindColor(row.lane)};
    case TimelineRowKind::video:
        return {QStringLiteral("film"), L("Video"), P::textDim()};
    case TimelineRowKind::audio:
        return {QStringLiteral("waveform"), L("Âm thanh"), P::Editor::green()};
    case TimelineRowKind::music:
        return {QStringLiteral("music.note"), L("Nhạc"), P::Editor::pink()};
    }
    return {};
}

// Where the row titles start: after 14 points of margin, the symbol's 14 and 6 between.
constexpr double kTitleLeft = 14 + 20;
// Room kept between the longest title and the tracks.
constexpr double kTitleGap = 4;

// The label column is as wide as the layout asks, and wider where the interface language's
// row titles need it ("Weichzeichnen", "Yakınlaştırma"), so that each shows whole.
int labelColumnWidth()
{
    const QFontMetricsF metrics(P::font(11, QFont::Medium));
    double widest = 0;
    for (const TimelineRow& row : M::rows())
        widest = std::max(widest, metrics.horizontalAdvance(labelOf(row).title));
    return int(std::ceil(std::max(M::headerW, kTitleLeft + widest + kTitleGap)));
}

} // namespace

TimelineView::TimelineView(VideoEditorSession& session, QWidget* parent)
    : QWidget(parent)
    , doc_(session.doc())
    , session_(session)
{
    labelColumn_ = labelColumnWidth();
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(labelColumn_, kMarginV, kMarginRight, kMarginV - kScrollBarH);
    layout->setSpacing(0);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(false);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setFixedHeight(int(M::totalHeight()) + kScrollBarH);
    scroll_->viewport()->setAutoFillBackground(false);
    Theme::useThinScrollBar(scroll_->horizontalScrollBar());
    canvas_ = new TimelineCanvas(session_, scroll_);
    canvas_->setAutoFillBackground(false);
    scroll_->setWidget(canvas_);
    layout->addWidget(scroll_);
    // The content follows the visible width, which the layout settles after this.
    scroll_->viewport()->installEventFilter(this);
    setFixedHeight(int(M::totalHeight()) + 2 * kMarginV);

    connect(canvas_, &TimelineCanvas::musicPickRequested, this, &TimelineView::musicPickRequested);
    connect(&session_, &VideoEditorSession::changed, this, [this] {
        if (session_.timelineZoom() != laidOutZoom_)
            relayout();
    });
    relayout();
}

void TimelineView::relayout()
{
    laidOutZoom_ = session_.timelineZoom();
    const double visible = scroll_->viewport()->width();
    // Keep the time under the middle of the view where it was while zooming.
    QScrollBar* bar = scroll_->horizontalScrollBar();
    const double oldWidth = std::max(canvas_->width(), 1);
    const double centre = (bar->value() + visible / 2) / oldWidth;
    const bool zoomed = laidOutZoom_ > 1;
    scroll_->setHorizontalScrollBarPolicy(zoomed ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    const int width = int(TimelineMetrics::contentWidth(visible, laidOutZoom_));
    canvas_->resize(width, int(M::totalHeight()));
    bar->setValue(zoomed ? int(centre * width - visible / 2) : 0);
}

bool TimelineView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize)
        relayout();
    return QWidget::eventFilter(watched, event);
}

void TimelineView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), P::Editor::panel());
    p.setRenderHint(QPainter::Antialiasing);
    const auto& rows = M::rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const RowLabel label = labelOf(rows[i]);
        if (label.title.isEmpty())
            continue;
        const QRectF box(14, kMarginV + M::rowTop(int(i)), labelColumn_ - 14, rows[i].height);
        Symbols::draw(
            p, QRectF(box.left(), box.top(), 14, box.height()), label.symbol, 10, label.color);
        const QFont font = P::font(11, QFont::Medium);
        p.setFont(font);
        p.setPen(P::textDim());
        const QRectF text = box.adjusted(kTitleLeft - 14, 0, 0, 0);
        p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
            QFontMetricsF(font).elidedText(label.title, Qt::ElideRight, text.width()));
    }
}

#include "translate/RunsLabel.h"

#include "ui/TextLayout.h"
#include "ui/Theme.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTextLayout>
#include <QtMath>

namespace
{
// Wide enough for a definition line when nobody proposes a width.
constexpr int kNaturalWidth = 360;
// How far back from a piece's end a space is looked for, to end the piece between words.
constexpr int kSpaceLookBack = RunsLabel::kPieceLength / 5;

// Where the piece that starts at `start` ends in `text`.
qsizetype pieceEnd(const QString& text, qsizetype start)
{
    qsizetype end = start + RunsLabel::kPieceLength;
    if (end >= text.size())
        return text.size();
    for (qsizetype at = end; at > end - kSpaceLookBack; --at) {
        if (text.at(at - 1).isSpace())
            return at;
    }
    // Never between the two halves of a character outside the basic plane.
    if (text.at(end).isLowSurrogate())
        --end;
    return end;
}
} // namespace

RunsLabel::RunsLabel(const QList<Run>& runs, qreal size, QWidget* parent)
    : QWidget(parent)
    , runs_(runs)
{
    setFont(Theme::font(size));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

RunsLabel::~RunsLabel() = default;

void RunsLabel::setRuns(const QList<Run>& runs)
{
    runs_ = runs;
    forgetLayout();
    updateGeometry();
    update();
}

void RunsLabel::forgetLayout()
{
    pieces_.clear();
    tops_.clear();
    layoutWidth_ = -1;
    heights_.clear();
}

QString RunsLabel::text() const
{
    QString all;
    for (const Run& run : runs_)
        all += run.text;
    return all;
}

std::vector<std::unique_ptr<QTextLayout>> RunsLabel::makePieces() const
{
    const QString all = text();
    std::vector<std::unique_ptr<QTextLayout>> pieces;
    qsizetype start = 0;
    do {
        const qsizetype end = pieceEnd(all, start);
        auto layout = std::make_unique<QTextLayout>(all.mid(start, end - start), font());
        QList<QTextLayout::FormatRange> formats;
        qsizetype runStart = 0;
        for (const Run& run : runs_) {
            const qsizetype from = qMax(runStart, start);
            const qsizetype to = qMin(runStart + run.text.size(), end);
            runStart += run.text.size();
            if (from >= to)
                continue;
            QTextLayout::FormatRange range;
            range.start = int(from - start);
            range.length = int(to - from);
            range.format.setFontItalic(run.italic);
            range.format.setForeground(TranslateViewKit::color(run.tone, palette()));
            formats.append(range);
        }
        layout->setFormats(formats);
        layout->setTextOption(TextLayout::wrapOption());
        pieces.push_back(std::move(layout));
        start = end;
    } while (start < all.size());
    return pieces;
}

void RunsLabel::layOutAt(int width) const
{
    width = qMax(1, width);
    if (layoutWidth_ == width && !pieces_.empty())
        return;
    pieces_ = makePieces();
    tops_.clear();
    qreal top = 0;
    for (const auto& piece : pieces_) {
        tops_.push_back(top);
        top += TextLayout::layOut(*piece, width);
    }
    heights_.insert(width, qCeil(top));
    layoutWidth_ = width;
}

int RunsLabel::heightForWidth(int width) const
{
    width = qMax(1, width);
    if (auto it = heights_.constFind(width); it != heights_.cend())
        return *it;
    layOutAt(width);
    return heights_.value(width);
}

QSize RunsLabel::sizeHint() const
{
    return {kNaturalWidth, heightForWidth(kNaturalWidth)};
}

QSize RunsLabel::minimumSizeHint() const
{
    return {0, fontMetrics().height()};
}

void RunsLabel::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    layOutAt(width());
    const QRectF shown = event->rect();
    for (std::size_t i = 0; i < pieces_.size(); ++i) {
        const qreal bottom = i + 1 < tops_.size() ? tops_[i + 1] : height();
        if (bottom >= shown.top() && tops_[i] <= shown.bottom())
            pieces_[i]->draw(&painter, QPointF(0, tops_[i]));
    }
}

void RunsLabel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The runs' colours come from the palette, their glyphs from the font.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) {
        forgetLayout();
        updateGeometry();
        update();
    }
}

#include "translate/RunsLabel.h"

#include "ui/TextLayout.h"
#include "ui/Theme.h"

#include <QAccessible>
#include <QAccessibleWidget>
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

// What a screen reader reads of a RunsLabel: static text, as of a label, named by its text
// without the invisible word joiners that only hold its lines together.
class RunsLabelAccessible : public QAccessibleWidget
{
public:
    explicit RunsLabelAccessible(RunsLabel* label)
        : QAccessibleWidget(label, QAccessible::StaticText)
    {
    }
    QString text(QAccessible::Text kind) const override
    {
        if (kind != QAccessible::Name)
            return QAccessibleWidget::text(kind);
        const QString set = widget()->accessibleName();
        return set.isEmpty() ? static_cast<const RunsLabel*>(widget())->spokenText() : set;
    }
};

QAccessibleInterface* makeRunsLabelAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String(RunsLabel::staticMetaObject.className()) && object
        && object->isWidgetType())
        return new RunsLabelAccessible(static_cast<RunsLabel*>(object));
    return nullptr;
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
    static const bool installed = [] {
        QAccessible::installFactory(makeRunsLabelAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

RunsLabel::~RunsLabel() = default;

void RunsLabel::setRuns(const QList<Run>& runs)
{
    runs_ = runs;
    forgetLayout();
    updateGeometry();
    update();
    QAccessibleEvent changed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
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

QString RunsLabel::spokenText() const
{
    return text().remove(QChar(0x2060));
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

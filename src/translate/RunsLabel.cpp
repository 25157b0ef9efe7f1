#include "translate/RunsLabel.h"

#include "ui/TextLayout.h"
#include "ui/Theme.h"

#include <QPainter>
#include <QTextLayout>
#include <QtMath>

namespace
{
// Wide enough for a definition line when nobody proposes a width.
constexpr int kNaturalWidth = 360;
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

QString RunsLabel::text() const
{
    QString all;
    for (const Run& run : runs_)
        all += run.text;
    return all;
}

std::unique_ptr<QTextLayout> RunsLabel::makeLayout() const
{
    auto layout = std::make_unique<QTextLayout>(text(), font());
    QList<QTextLayout::FormatRange> formats;
    int start = 0;
    for (const Run& run : runs_) {
        QTextLayout::FormatRange range;
        range.start = start;
        range.length = int(run.text.size());
        range.format.setFontItalic(run.italic);
        range.format.setForeground(TranslateViewKit::color(run.tone, palette()));
        formats.append(range);
        start += range.length;
    }
    layout->setFormats(formats);
    layout->setTextOption(TextLayout::wrapOption());
    return layout;
}

int RunsLabel::heightForWidth(int width) const
{
    auto layout = makeLayout();
    return qCeil(TextLayout::layOut(*layout, qMax(1, width)));
}

QSize RunsLabel::sizeHint() const
{
    return {kNaturalWidth, heightForWidth(kNaturalWidth)};
}

QSize RunsLabel::minimumSizeHint() const
{
    return {0, fontMetrics().height()};
}

void RunsLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    auto layout = makeLayout();
    TextLayout::layOut(*layout, width());
    layout->draw(&painter, QPointF(0, 0));
}

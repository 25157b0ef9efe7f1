#include "meeting/ui/TextTabs.h"

#include "ui/PaintedButton.h"
#include "ui/Spring.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace
{
constexpr int kTabSpacing = 18;
constexpr int kUnderlineGap = 6;
constexpr qreal kUnderlineHeight = 2;
constexpr Spring kSlide(0.22, 0.85);

qreal slideCurve(qreal progress)
{
    return kSlide.eased(progress);
}

QFont titleFont()
{
    return Theme::font(13, QFont::DemiBold);
}

// One tab: its title over the room for the underline, which the strip draws so that it
// can travel between tabs. The whole rectangle takes the click.
class TextTab : public PaintedButton
{
public:
    TextTab(const QString& title, QWidget* parent)
        : PaintedButton(parent)
    {
        setText(title);
        setFixedSize(sizeHint());
    }

    QColor color;

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(titleFont());
        return {metrics.horizontalAdvance(text()),
            metrics.height() + kUnderlineGap + int(kUnderlineHeight)};
    }

protected:
    void paintButton(QPainter& painter) override
    {
        painter.setFont(titleFont());
        painter.setPen(color);
        const QRect titleRect(0, 0, width(), QFontMetrics(titleFont()).height());
        painter.drawText(titleRect, Qt::AlignCenter | Qt::TextSingleLine, text());
    }
};
} // namespace

TextTabs::TextTabs(const QStringList& titles, int selection, QWidget* parent)
    : QWidget(parent)
    , selection_(selection)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kTabSpacing);
    for (int i = 0; i < titles.size(); ++i) {
        auto* tab = new TextTab(titles[i], this);
        connect(tab, &QAbstractButton::clicked, this, [this, i] {
            setSelection(i);
            emit selectionChanged(i);
        });
        tabs_.append(tab);
        row->addWidget(tab, 0, Qt::AlignVCenter);
    }
    row->addStretch(1);

    QEasingCurve curve;
    curve.setCustomType(&slideCurve);
    slide_.setEasingCurve(curve);
    slide_.setDuration(int(kSlide.settleSeconds() * 1000));
    connect(&slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        underline_ = value.toRectF();
        update();
    });
    paintTitles();
}

QColor TextTabs::titleColor(int index) const
{
    return index == selection_ ? Theme::text() : Theme::textFaint();
}

QRectF TextTabs::underlineUnder(int index) const
{
    if (!valid(index))
        return {};
    const QRect tab = tabs_[index]->geometry();
    return QRectF(tab.left(), tab.bottom() + 1 - kUnderlineHeight, tab.width(), kUnderlineHeight);
}

void TextTabs::setSelection(int index)
{
    // Clicking the selected tab again changes nothing.
    if (index == selection_)
        return;
    const QRectF from = underline();
    selection_ = index;
    paintTitles();
    slide_.stop();
    // The underline travels from the old tab; it appears in place when there was none,
    // and a hidden strip has nothing to show moving.
    if (valid(index) && !from.isEmpty() && isVisible()) {
        slide_.setStartValue(from);
        slide_.setEndValue(underlineUnder(index));
        slide_.start();
    }
    update();
}

void TextTabs::paintTitles()
{
    for (int i = 0; i < count(); ++i) {
        static_cast<TextTab*>(tabs_[i])->color = titleColor(i);
        tabs_[i]->update();
    }
}

QRectF TextTabs::underline() const
{
    // At rest the underline follows its tab wherever the layout puts it.
    return slide_.state() == QAbstractAnimation::Running ? underline_ : underlineUnder(selection_);
}

void TextTabs::paintEvent(QPaintEvent*)
{
    const QRectF line = underline();
    if (line.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    capsule.addRoundedRect(line, kUnderlineHeight / 2, kUnderlineHeight / 2);
    painter.fillPath(capsule, Theme::text());
}

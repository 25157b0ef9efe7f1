#include "videoeditor/sidepanel/PageBuilders.h"

#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "videoeditor/ColorTag.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

IconTile::IconTile(
    const QString& symbol, const QColor& color, int side, qreal symbolSize, QWidget* parent)
    : QWidget(parent)
    , symbol_(symbol)
    , color_(color)
    , symbolSize_(symbolSize)
{
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void IconTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 7, 7);
    painter.fillPath(shape, Theme::withOpacity(color_, 0.16));
    Symbols::draw(painter, QRectF(rect()), symbol_, symbolSize_, color_);
}

PanelHeader::PanelHeader(
    const QString& symbol, const QColor& tint, const QString& title, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 2);
    row->setSpacing(8);
    row->addWidget(new IconTile(symbol, tint, 26, 12, this));
    title_ = new QLabel(title, this);
    title_->setFont(Theme::font(13.5, QFont::DemiBold));
    QPalette colours = title_->palette();
    colours.setColor(QPalette::WindowText, Theme::text());
    title_->setPalette(colours);
    row->addWidget(title_);
    row->addStretch(1);
    badge_ = new ColorTag(QString(), tint, this);
    badge_->hide();
    row->addWidget(badge_);
}

QString PanelHeader::title() const
{
    return title_->text();
}

std::optional<QString> PanelHeader::badge() const
{
    if (badge_->isHidden())
        return std::nullopt;
    return badge_->text();
}

void PanelHeader::setBadge(const std::optional<QString>& text)
{
    badge_->setText(text.value_or(QString()));
    badge_->setVisible(text.has_value());
}

namespace PageBuilders
{

Switch::Look switchLook()
{
    return {Theme::Editor::accent(), Theme::withOpacity(Qt::white, 0.2), Qt::white, Qt::white, 0};
}

QLabel* caption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(Theme::font(11.5, QFont::Medium));
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, Theme::textDim());
    label->setPalette(colours);
    return label;
}

QVBoxLayout* column(QWidget* owner, int spacing)
{
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QWidget* cardContent(int spacing)
{
    auto* content = new QWidget;
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    column(content, spacing);
    return content;
}

void dim(QWidget* widget, bool enabled, qreal opacity)
{
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
    widget->setEnabled(enabled);
}

qreal opacityOf(const QWidget* widget)
{
    const auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

} // namespace PageBuilders

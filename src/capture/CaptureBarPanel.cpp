#include "capture/CaptureBarPanel.h"

#include "capture/BarTile.h"
#include "core/CaseMapping.h"
#include "core/TextLookup.h"
#include "ui/SymbolButton.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QWindow>

namespace
{

constexpr qreal kCornerRadius = 16;

QWidget* groupView(const CaptureBarPanel::Group& group,
    const std::function<void(const CaptureItem&)>& press, QWidget* parent)
{
    auto* view = new QWidget(parent);
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    // The blank caption of the last group still takes its line, so all tiles stand level.
    auto* caption = new QLabel(interfaceUpperCased(group.caption), view);
    QFont font = Theme::font(9, QFont::Black);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    caption->setFont(font);
    caption->setTextFormat(Qt::PlainText);
    caption->setStyleSheet(QStringLiteral("color: rgba(255,255,255,102); padding-left: 4px;"));
    caption->setFixedHeight(QFontMetrics(font).height());
    column->addWidget(caption);
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    for (const CaptureItem& item : group.items) {
        auto* tile = new BarTile(item, view);
        tile->setObjectName(item.id);
        QObject::connect(tile, &QAbstractButton::clicked, view, [press, item] { press(item); });
        row->addWidget(tile);
    }
    column->addLayout(row);
    return view;
}

QWidget* divider(QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setFixedSize(1, 74);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, QColor(255, 255, 255, 31));
    line->setPalette(palette);
    return line;
}

} // namespace

CaptureBarPanel::CaptureBarPanel(
    const QList<Group>& groups, std::function<void(const CaptureItem&)> pressed, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(L("Thanh chụp & quay"));

    auto press = [this, pressed = std::move(pressed)](const CaptureItem& item) {
        close();
        pressed(item);
    };
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(6);
    for (qsizetype i = 0; i < groups.size(); ++i) {
        if (i > 0) {
            // Level with the tiles, not the captions.
            auto* wrap = new QVBoxLayout;
            wrap->setContentsMargins(0, 18, 0, 0);
            wrap->addWidget(divider(this));
            wrap->addStretch();
            row->addLayout(wrap);
        }
        row->addWidget(groupView(groups[i], press, this), 0, Qt::AlignTop);
    }
    auto* close = new SymbolButton(QStringLiteral("xmark"), L("Đóng (Esc)"),
        SymbolButton::panel(11, QColor(255, 255, 255, 153)), this);
    close->setObjectName(QStringLiteral("close"));
    close->setFixedSize(22, 22);
    connect(close, &QAbstractButton::clicked, this, &QWidget::close);
    row->addWidget(close, 0, Qt::AlignTop);
    closeButton_ = close;
    setFixedSize(sizeHint());
}

QList<BarTile*> CaptureBarPanel::tiles() const
{
    return findChildren<BarTile*>();
}

BarTile* CaptureBarPanel::tile(const QString& id) const
{
    return findChild<BarTile*>(id);
}

void CaptureBarPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    painter.setOpacity(0.97);
    painter.fillPath(shape, QColor::fromRgbF(0.11f, 0.11f, 0.11f));
    painter.setOpacity(1);
    QPainterPath inner;
    inner.addRoundedRect(
        QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius - 0.5, kCornerRadius - 0.5);
    painter.setPen(QPen(QColor(255, 255, 255, 31), 1));
    painter.drawPath(inner);
}

void CaptureBarPanel::resizeEvent(QResizeEvent* event)
{
    // Without a compositor the transparent corners would show black: cut them off.
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
    QWidget::resizeEvent(event);
}

void CaptureBarPanel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        close();
    else
        QWidget::keyPressEvent(event);
}

void CaptureBarPanel::mousePressEvent(QMouseEvent* event)
{
    // Dragged by its background.
    if (event->button() == Qt::LeftButton && !(windowHandle() && windowHandle()->startSystemMove()))
        dragOffset_ = event->globalPosition().toPoint() - pos();
}

void CaptureBarPanel::mouseMoveEvent(QMouseEvent* event)
{
    if ((event->buttons() & Qt::LeftButton) && !dragOffset_.isNull())
        move(event->globalPosition().toPoint() - dragOffset_);
}

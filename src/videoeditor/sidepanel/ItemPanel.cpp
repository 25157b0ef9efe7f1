#include "videoeditor/sidepanel/ItemPanel.h"

#include "core/CaseMapping.h"
#include "core/CountText.h"
#include "core/KeyGlyphs.h"
#include "core/TextLookup.h"
#include "ui/PaintedButton.h"
#include "ui/Symbols.h"
#include "ui/TextButton.h"
#include "ui/TextLayout.h"
#include "ui/Theme.h"
#include "video/TimeTexts.h"
#include "video/VideoDoc.h"
#include "videoeditor/GroupCard.h"
#include "videoeditor/HintText.h"
#include "videoeditor/SegmentLook.h"
#include "videoeditor/sidepanel/PageBuilders.h"
#include "videoeditor/sidepanel/PanelValues.h"
#include "videoeditor/sidepanel/SegmentEditor.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>

namespace
{

// A square-cornered card with an icon and a name: adds a segment of one kind, or makes
// zooms from the clicks.
class Tile : public PaintedButton
{
public:
    Tile(const QString& symbol, const QColor& color, const QString& name, QWidget* parent)
        : PaintedButton(parent)
        , symbol_(symbol)
        , color_(color)
        , name_(name)
    {
        // Two tiles of a row stand level: one whose name takes two lines makes the row
        // taller for both.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    }

    qreal opacity = 1;

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(nameFont());
        return {kInset + metrics.horizontalAdvance(name_) + kInset, heightForLines(1)};
    }
    QSize minimumSizeHint() const override { return {10, heightForLines(1)}; }
    // A name longer than the tile takes a second line rather than being cut ("Zoom
    // automático", "Otomatik yakınlaştırma").
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        return heightForLines(
            TextLayout::lineCount(name_, nameFont(), width - 2 * kInset, TextLayout::wrapOption())
                    > 1
                ? kMaxNameLines
                : 1);
    }

protected:
    void paintButton(QPainter& painter) override
    {
        painter.setOpacity(opacity);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        painter.fillPath(shape, Theme::Editor::fill());
        painter.setPen(QPen(Theme::line(), 1));
        painter.drawPath(shape);

        const QRectF icon(kInset, kInset, 28, 28);
        QPainterPath iconShape;
        iconShape.addRoundedRect(icon, 7, 7);
        painter.fillPath(iconShape, Theme::withOpacity(color_, 0.16));
        Symbols::draw(painter, icon, symbol_, 13, color_);

        const QFont font = nameFont();
        painter.setFont(font);
        painter.setPen(Theme::text());
        const qreal width = this->width() - 2 * kInset;
        const QRectF nameArea(kInset, icon.bottom() + 8, width, height() - icon.bottom() - 8);
        painter.drawText(nameArea, Qt::AlignLeft | Qt::AlignTop,
            TextLayout::elidedLines(name_, font, width, kMaxNameLines));
    }

private:
    static constexpr int kInset = 10;
    static constexpr int kMaxNameLines = 2;

    static QFont nameFont() { return Theme::font(12, QFont::DemiBold); }
    static int heightForLines(int lines)
    {
        return kInset + 28 + 8 + lines * QFontMetrics(nameFont()).height() + kInset;
    }

    QString symbol_;
    QColor color_;
    QString name_;
};

// One line of the segment list: the kind's bar and symbol, the label and the times.
class SegmentRow : public PaintedButton
{
public:
    SegmentRow(const Segment& segment, QWidget* parent)
        : PaintedButton(parent)
        , segment_(segment)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(28);
    }

    QSize sizeHint() const override { return {200, 28}; }

protected:
    void paintButton(QPainter& painter) override
    {
        const QColor color = SegmentLook::kindColor(segment_.kind);
        const qreal middle = height() / 2.0;
        QPainterPath bar;
        bar.addRoundedRect(QRectF(6, middle - 9, 3, 18), 2, 2);
        painter.fillPath(bar, color);
        Symbols::draw(painter, QRectF(6 + 3 + 8, 0, 16, height()),
            SegmentLook::kindSymbol(segment_.kind), 11, color);

        const QString times = formatTimeTenths(segment_.start) + QStringLiteral(" – ")
            + formatTimeTenths(segment_.end);
        const QFont timeFont = Theme::font(10.5, QFont::Normal, true);
        const int timeWidth = QFontMetrics(timeFont).horizontalAdvance(times);
        const QRectF timeArea(width() - 6 - timeWidth, 0, timeWidth, height());
        painter.setFont(timeFont);
        painter.setPen(Theme::textFaint());
        painter.drawText(timeArea, Qt::AlignRight | Qt::AlignVCenter, times);

        const QFont labelFont = Theme::font(11.5, QFont::Medium);
        const qreal labelLeft = 6 + 3 + 8 + 16 + 8;
        const QRectF labelArea(labelLeft, 0, timeArea.left() - 8 - labelLeft, height());
        painter.setFont(labelFont);
        painter.setPen(Theme::text());
        painter.drawText(labelArea, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(labelFont).elidedText(
                segment_.label(), Qt::ElideRight, int(labelArea.width())));
    }

private:
    Segment segment_;
};

// A label over a time, on a faint rounded box that takes the width it is offered and is
// never narrower than its label or a time of the usual length.
class TimeBox : public QLabel
{
public:
    TimeBox(const QString& label, QWidget* parent)
        : QLabel(parent)
        , label_(label)
    {
        setFont(timeFont());
        setAccessibleName(label);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(
            6 + QFontMetrics(labelFont()).height() + 2 + QFontMetrics(timeFont()).height() + 6);
    }

    QSize minimumSizeHint() const override
    {
        const QFontMetrics times(timeFont());
        const int widest = std::max({QFontMetrics(labelFont()).horizontalAdvance(label_),
            times.horizontalAdvance(QStringLiteral("0:00.0")), times.horizontalAdvance(text())});
        return {10 + widest + 10, height()};
    }
    QSize sizeHint() const override { return minimumSizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 7, 7);
        painter.fillPath(shape, Theme::Editor::fill());
        const int labelHeight = QFontMetrics(labelFont()).height();
        painter.setFont(labelFont());
        painter.setPen(Theme::textFaint());
        painter.drawText(QRectF(10, 6, width() - 20, labelHeight), Qt::AlignLeft, label_);
        painter.setFont(timeFont());
        painter.setPen(Theme::text());
        painter.drawText(
            QRectF(10, 6 + labelHeight + 2, width() - 20, QFontMetrics(timeFont()).height()),
            Qt::AlignLeft, text());
    }

private:
    static QFont labelFont() { return Theme::font(9.5, QFont::Medium); }
    static QFont timeFont() { return Theme::font(12, QFont::DemiBold, true); }

    QString label_;
};

} // namespace

ItemPanel::ItemPanel(VideoDoc& doc, QWidget* parent)
    : QWidget(parent)
    , doc_(doc)
{
    PageBuilders::column(this, 0);
    connect(&doc_, &VideoDoc::changed, this, &ItemPanel::follow);
    follow();
}

qreal ItemPanel::tileOpacity(size_t index) const
{
    return static_cast<const Tile*>(tiles_.at(index))->opacity;
}

QString ItemPanel::startText() const
{
    return startBox_ ? startBox_->text() : QString();
}

QString ItemPanel::endText() const
{
    return endBox_ ? endBox_->text() : QString();
}

void ItemPanel::follow()
{
    const std::optional<Segment> selected = doc_.selectedSegment();
    const bool sameFace = selected
        ? shownSelection_ == selected->id
        : !shownSelection_ && shownList_ == doc_.segments() && shownClicks_ == doc_.clicks().size();
    if (!sameFace)
        rebuild();
    if (!selected)
        return;
    header_->setBadge(PanelValues::seconds(selected->end - selected->start));
    editor_->follow(*selected);
    startBox_->setText(formatTimeTenths(selected->start));
    endBox_->setText(formatTimeTenths(selected->end));
    startBox_->update();
    endBox_->update();
}

void ItemPanel::rebuild()
{
    // The face may hold the button whose click got here: it goes once that click is over.
    if (face_) {
        face_->hide();
        layout()->removeWidget(face_);
        face_->deleteLater();
    }
    tiles_.clear();
    rows_.clear();
    listCard_ = nullptr;
    editor_ = nullptr;
    startBox_ = endBox_ = nullptr;
    preview_ = delete_ = nullptr;

    face_ = new QWidget(this);
    PageBuilders::column(face_, 12);
    layout()->addWidget(face_);
    const std::optional<Segment> selected = doc_.selectedSegment();
    if (selected) {
        shownSelection_ = selected->id;
        shownList_.reset();
        buildEditor(face_, *selected);
    } else {
        shownSelection_.reset();
        shownList_ = doc_.segments();
        shownClicks_ = doc_.clicks().size();
        buildOverview(face_);
    }
}

void ItemPanel::buildOverview(QWidget* face)
{
    const std::vector<Segment>& segments = doc_.segments();
    header_ = new PanelHeader(
        QStringLiteral("slider.horizontal.3"), Theme::Editor::accent(), L("Hiệu ứng"), face);
    if (!segments.empty())
        header_->setBadge(QString::number(segments.size()));
    face->layout()->addWidget(header_);
    face->layout()->addWidget(new HintText(L("Thêm hiệu ứng tại vị trí đang xem, hoặc bấm vào một "
                                             "làn trên timeline. Kéo khối để dời, kéo mép để đổi "
                                             "độ dài."),
        face));

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    for (SegmentKind kind : kAllSegmentKinds) {
        auto* tile = new Tile(
            SegmentLook::kindSymbol(kind), SegmentLook::kindColor(kind), displayName(kind), face);
        tile->setToolTip(L("Thêm %@ tại vị trí đang xem", interfaceLowerCased(displayName(kind))));
        connect(tile, &QAbstractButton::clicked, this,
            [this, kind] { doc_.addSegment(kind, doc_.current()); });
        tiles_.push_back(tile);
    }
    const size_t clicks = doc_.clicks().size();
    auto* autoZoom
        = new Tile(QStringLiteral("wand.and.stars"), Theme::systemPurple(), L("Tự zoom"), face);
    autoZoom->opacity = clicks == 0 ? 0.45 : 1;
    autoZoom->setToolTip(clicks == 0
            ? L("Tự zoom: bản quay này không ghi lại cú click nào")
            : countedText("Tự zoom theo %@ cú click đã ghi", clicks, clicks));
    connect(autoZoom, &QAbstractButton::clicked, this, [this] { doc_.autoZoomFromClicks(false); });
    tiles_.push_back(autoZoom);
    for (size_t i = 0; i < tiles_.size(); ++i)
        grid->addWidget(tiles_[i], int(i / 2), int(i % 2));
    static_cast<QVBoxLayout*>(face->layout())->addLayout(grid);

    if (segments.empty())
        return;
    QWidget* list = PageBuilders::cardContent(2);
    for (const Segment& segment : segments) {
        auto* row = new SegmentRow(segment, list);
        const QUuid id = segment.id;
        const double middle = (segment.start + segment.end) / 2;
        connect(row, &QAbstractButton::clicked, this, [this, id, middle] {
            doc_.setSelectedID(id);
            doc_.seek(middle);
        });
        list->layout()->addWidget(row);
        rows_.push_back(row);
    }
    listCard_ = new GroupCard(L("Trên timeline"), list, nullptr, face);
    face->layout()->addWidget(listCard_);
}

void ItemPanel::buildEditor(QWidget* face, const Segment& segment)
{
    header_ = new PanelHeader(SegmentLook::kindSymbol(segment.kind),
        SegmentLook::kindColor(segment.kind), displayName(segment.kind), face);
    face->layout()->addWidget(header_);
    editor_ = new SegmentEditor(doc_, segment, face);
    face->layout()->addWidget(editor_);

    auto* timing = new QWidget;
    timing->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(timing);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    startBox_ = new TimeBox(L("Bắt đầu"), timing);
    row->addWidget(startBox_, 1);
    auto* arrow = new QLabel(timing);
    arrow->setFixedSize(12, 12);
    arrow->setPixmap([] {
        QPixmap symbol(QSize(12, 12) * 2);
        symbol.setDevicePixelRatio(2);
        symbol.fill(Qt::transparent);
        QPainter painter(&symbol);
        Symbols::draw(
            painter, QRectF(0, 0, 12, 12), QStringLiteral("arrow.right"), 10, Theme::textFaint());
        return symbol;
    }());
    row->addWidget(arrow);
    endBox_ = new TimeBox(L("Kết thúc|thời điểm"), timing);
    row->addWidget(endBox_, 1);
    startBox_->setObjectName(QStringLiteral("startTime"));
    endBox_->setObjectName(QStringLiteral("endTime"));
    auto* timingCard = new GroupCard(L("Thời gian"), timing, nullptr, face);
    // The card keeps its content at its own width; the two boxes share the whole row.
    timingCard->layout()->setAlignment(timing, Qt::Alignment());
    face->layout()->addWidget(timingCard);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    preview_ = new TextButton(L("Xem thử"), QStringLiteral("play.fill"),
        TextButton::editor(TextButton::Role::plain, true), face);
    preview_->setToolTip(L("Phát đoạn này để xem hiệu ứng"));
    connect(preview_, &QAbstractButton::clicked, this, &ItemPanel::playSelected);
    delete_ = new TextButton(L("Xoá"), QStringLiteral("trash"),
        TextButton::editor(TextButton::Role::danger, true), face);
    delete_->setToolTip(keyGlyphsToNames(L("Xoá đoạn này (⌫)")));
    connect(delete_, &QAbstractButton::clicked, this, [this] { doc_.deleteSelected(); });
    buttons->addWidget(preview_, 1);
    buttons->addWidget(delete_, 1);
    static_cast<QVBoxLayout*>(face->layout())->addLayout(buttons);
}

void ItemPanel::playSelected()
{
    const std::optional<Segment> segment = doc_.selectedSegment();
    if (!segment)
        return;
    doc_.setSelectedID(std::nullopt);
    doc_.seek(PanelValues::previewStart(*segment, doc_.start()));
    doc_.togglePlay();
}

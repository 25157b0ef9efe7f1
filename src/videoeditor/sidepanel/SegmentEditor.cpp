#include "videoeditor/sidepanel/SegmentEditor.h"

#include "core/TextLookup.h"
#include "ui/Slider.h"
#include "ui/TextButton.h"
#include "ui/Theme.h"
#include "video/TimeTexts.h"
#include "video/VideoDoc.h"
#include "videoeditor/ChipChoice.h"
#include "videoeditor/ColorTag.h"
#include "videoeditor/GroupCard.h"
#include "videoeditor/HintText.h"
#include "videoeditor/ValueRow.h"
#include "videoeditor/sidepanel/PageBuilders.h"
#include "videoeditor/sidepanel/PanelValues.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>

namespace
{

// The zoom slider moves in thousandths of a factor: finer than the one decimal shown.
constexpr double kScaleSteps = 1000;
constexpr int kTitleLines = 3;

QList<ChipChoice::Option> zoomPresets()
{
    QList<ChipChoice::Option> options;
    for (double scale : {1.5, 2.0, 2.5, 3.0})
        options.append({scale, formatRate(scale)});
    return options;
}

QList<ChipChoice::Option> speedRates()
{
    QList<ChipChoice::Option> options;
    for (double rate : {0.25, 0.5, 0.75, 1.5, 2.0, 4.0, 8.0})
        options.append({rate, formatRate(rate)});
    return options;
}

QList<ChipChoice::Option> blurStyles()
{
    return {{0, L("Pixel")}, {1, L("Mờ")}, {2, L("Che đen")}};
}

QList<ChipChoice::Option> titleStyles()
{
    return {{0, L("Nền tối")}, {1, L("Chữ trần")}, {2, L("Nền sáng")}, {3, L("Nổi bật")}};
}

QList<ChipChoice::Option> titlePositions()
{
    return {{0, L("Trên")}, {1, L("Giữa")}, {2, L("Dưới")}};
}

} // namespace

SegmentEditor::SegmentEditor(VideoDoc& doc, const Segment& segment, QWidget* parent)
    : QWidget(parent)
    , doc_(doc)
    , kind_(segment.kind)
{
    PageBuilders::column(this, 12);
    switch (kind_) {
    case SegmentKind::zoom:
        buildZoom();
        break;
    case SegmentKind::speed:
        buildSpeed();
        break;
    case SegmentKind::cut:
        buildCut();
        break;
    case SegmentKind::blur:
        buildBlur();
        break;
    case SegmentKind::title:
        buildTitle();
        break;
    }
    follow(segment);
}

QWidget* SegmentEditor::card(const QString& title, QWidget* trailing)
{
    QWidget* content = PageBuilders::cardContent();
    auto* card = new GroupCard(title, content, trailing, this);
    layout()->addWidget(card);
    cards_.push_back(card);
    return content;
}

void SegmentEditor::buildZoom()
{
    QWidget* level = card(L("Mức phóng to"));
    valueRow_ = new ValueRow(
        L("Zoom"), QString(), [this] { doc_.setZoomScale(2); }, level);
    level->layout()->addWidget(valueRow_);
    scaleSlider_ = new Slider(kScaleMin, kScaleMin, kScaleMax, Slider::editor(), level,
        int(std::lround((kScaleMax - kScaleMin) * kScaleSteps)));
    connect(scaleSlider_, &Slider::valueChanged, this,
        [this](double scale) { doc_.setZoomScale(scale); });
    level->layout()->addWidget(scaleSlider_);
    choices_ = new ChipChoice(zoomPresets(), QVariant(), std::nullopt, level);
    connect(choices_, &ChipChoice::selected, this,
        [this](const QVariant& v) { doc_.setZoomScale(v.toDouble()); });
    level->layout()->addWidget(choices_);

    QWidget* place = card(L("Vị trí"), new ColorTag(L("Bấm trên video"), Theme::systemPurple()));
    place->layout()->addWidget(new HintText(
        L("Bấm hoặc kéo trên video để chọn chỗ phóng to. Khung tím là phần sẽ lấp đầy màn hình."),
        place));
    centerButton_ = new TextButton(L("Căn giữa"), QStringLiteral("scope"),
        TextButton::editor(TextButton::Role::plain, true), place);
    connect(centerButton_, &QAbstractButton::clicked, this,
        [this] { doc_.setZoomCenter(QPointF(0.5, 0.5)); });
    place->layout()->addWidget(centerButton_);
}

void SegmentEditor::buildSpeed()
{
    QWidget* speed = card(L("Tốc độ đoạn"));
    choices_ = new ChipChoice(speedRates(), QVariant(), 4, speed);
    connect(choices_, &ChipChoice::selected, this,
        [this](const QVariant& v) { doc_.setRate(v.toDouble()); });
    speed->layout()->addWidget(choices_);
    valueRow_ = new ValueRow(L("Độ dài sau"), QString(), nullptr, speed);
    speed->layout()->addWidget(valueRow_);
    speed->layout()->addWidget(new HintText(L("Tiếng vẫn giữ đúng cao độ"), speed));
}

void SegmentEditor::buildCut()
{
    QWidget* cut = card(QString());
    cut->layout()->addWidget(
        new HintText(L("Đoạn này sẽ bị cắt bỏ khỏi video · kéo mép đỏ để chỉnh"), cut));
    valueRow_ = new ValueRow(L("Bỏ đi"), QString(), nullptr, cut);
    cut->layout()->addWidget(valueRow_);
}

void SegmentEditor::buildBlur()
{
    QWidget* style = card(L("Kiểu che"));
    choices_ = new ChipChoice(blurStyles(), QVariant(), std::nullopt, style);
    connect(choices_, &ChipChoice::selected, this,
        [this](const QVariant& v) { doc_.setBlurStyle(v.toInt()); });
    style->layout()->addWidget(choices_);
    style->layout()->addWidget(
        new HintText(L("Kéo trên video để chọn vùng che (mật khẩu, email, khuôn mặt)"), style));
}

void SegmentEditor::buildTitle()
{
    QWidget* content = card(L("Nội dung"));
    textField_ = new QPlainTextEdit(content);
    textField_->setPlaceholderText(L("Nội dung chữ"));
    textField_->setFont(Theme::font(13, QFont::Medium));
    textField_->setFrameShape(QFrame::NoFrame);
    textField_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textField_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Theme::useThinScrollBar(textField_->verticalScrollBar());
    textField_->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: %1; border: 1px solid %2; border-radius: "
                       "7px; padding: 4px 6px; color: %3; }")
            .arg(Theme::cssColor(Theme::Editor::fill()), Theme::cssColor(Theme::line()),
                Theme::cssColor(Theme::text())));
    connect(textField_, &QPlainTextEdit::textChanged, this, [this] {
        fitTextField();
        doc_.setText(textField_->toPlainText());
    });
    content->layout()->addWidget(textField_);

    QWidget* style = card(L("Kiểu chữ"));
    choices_ = new ChipChoice(titleStyles(), QVariant(), 2, style);
    connect(choices_, &ChipChoice::selected, this,
        [this](const QVariant& v) { doc_.setTitleStyle(v.toInt()); });
    style->layout()->addWidget(choices_);
    style->layout()->addWidget(PageBuilders::caption(L("Vị trí"), style));
    positions_ = new ChipChoice(titlePositions(), QVariant(), std::nullopt, style);
    connect(positions_, &ChipChoice::selected, this,
        [this](const QVariant& v) { doc_.setTitlePos(v.toInt()); });
    style->layout()->addWidget(positions_);
    sizeSlider_ = new Slider(L("Cỡ chữ"), QString(), 1.0, 0.6, 2.0, Slider::editor(), style);
    connect(
        sizeSlider_, &Slider::valueChanged, this, [this](double size) { doc_.setTitleSize(size); });
    style->layout()->addWidget(sizeSlider_);
}

// One to three lines high, following the text; longer texts scroll, and only they show
// a scroll bar: a field that holds its whole text has nothing to scroll.
void SegmentEditor::fitTextField()
{
    const int needed = int(std::ceil(textField_->document()->size().height()));
    const int lines = std::clamp(needed, 1, kTitleLines);
    textField_->setVerticalScrollBarPolicy(
        needed > kTitleLines ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    const QFontMetrics metrics(textField_->font());
    const int frame = 2 * 8 + 2;
    textField_->setFixedHeight(lines * metrics.lineSpacing() + frame);
}

void SegmentEditor::follow(const Segment& segment)
{
    switch (kind_) {
    case SegmentKind::zoom: {
        valueRow_->setValue(PanelValues::zoom(segment.scale));
        scaleSlider_->setValue(segment.scale);
        choices_->setSelection(PanelValues::zoomPresetFor(segment.scale));
        break;
    }
    case SegmentKind::speed:
        choices_->setSelection(segment.rate);
        valueRow_->setValue(
            PanelValues::seconds(PanelValues::lengthAfter(segment, doc_.globalRate())));
        break;
    case SegmentKind::cut:
        valueRow_->setValue(PanelValues::seconds(segment.end - segment.start));
        break;
    case SegmentKind::blur:
        choices_->setSelection(segment.blurStyle);
        break;
    case SegmentKind::title:
        if (textField_->toPlainText() != segment.text) {
            const QSignalBlocker quiet(textField_);
            textField_->setPlainText(segment.text);
        }
        fitTextField();
        choices_->setSelection(segment.titleStyle);
        positions_->setSelection(segment.titlePos);
        sizeSlider_->setValue(segment.titleSize);
        sizeSlider_->setValueText(PanelValues::percent(segment.titleSize));
        break;
    }
}

#include "imageeditor/BackdropPanel.h"

#include "core/CaseMapping.h"
#include "core/TextLookup.h"
#include "imagedoc/EditorDoc.h"
#include "media/BackdropPreset.h"
#include "ui/PaintedButton.h"
#include "ui/Slider.h"
#include "ui/SwatchButton.h"
#include "ui/Switch.h"
#include "ui/Symbols.h"
#include "ui/TextLayout.h"
#include "ui/Theme.h"
#include "ui/WheelFocus.h"

#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace
{

QLabel* header(const char* key, QWidget* parent)
{
    auto* label = new QLabel(interfaceUpperCased(L(key)), parent);
    label->setFont(Theme::font(9.5, QFont::Bold));
    label->setStyleSheet(
        QStringLiteral("color: %1; padding-top: 2px;").arg(Theme::cssColor(Theme::secondary())));
    return label;
}

// The words on the left, the switch on the right edge of the column. Words longer than
// the column ("Achtergrond voor afbeelding") wrap rather than push the switch out of it.
QHBoxLayout* switchRow(const QString& text, const QFont& font, Switch* toggle)
{
    auto* label = new QLabel(toggle->parentWidget());
    label->setFont(font);
    TextLayout::setWrappedText(label, text);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(label, 1);
    row->addWidget(toggle, 0, Qt::AlignVCenter);
    return row;
}

} // namespace

BackdropPanel::BackdropPanel(EditorDoc& doc, QWidget* parent)
    : QScrollArea(parent)
    , doc_(doc)
{
    setFixedWidth(kWidth);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor::fromRgbF(0.15f, 0.15f, 0.15f));
    setPalette(background);
    setAutoFillBackground(true);
    viewport()->setAutoFillBackground(false);

    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);

    enabled_ = new Switch(QString(), content);
    connect(enabled_, &QAbstractButton::toggled, this,
        [this](bool on) { write([on](Backdrop& b) { b.enabled = on; }); });
    column->addLayout(switchRow(L("Nền cho ảnh"), Theme::font(12.5, QFont::Bold), enabled_));

    settings_ = new QWidget(content);
    auto* group = new QVBoxLayout(settings_);
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(14);
    group->addWidget(header("Màu nền", settings_));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    const auto& presets = BackdropPreset::all();
    for (int i = 0; i < int(presets.size()); ++i) {
        const BackdropPreset& preset = presets[i];
        auto* swatch = new SwatchButton(
            SwatchButton::compact(),
            preset.usesImage ? SwatchButton::Fill()
                             : [preset](const QRectF& area) { return QBrush(preset.style(area)); },
            settings_);
        if (preset.usesImage)
            swatch->setToolTip(L("Ảnh làm mờ"));
        const int id = presets[i].id;
        connect(swatch, &QAbstractButton::clicked, this, [this, id] { pick(id); });
        grid->addWidget(swatch, i / 4, i % 4);
        swatches_.push_back(swatch);
    }
    auto* gridRow = new QHBoxLayout;
    gridRow->addStretch(1);
    gridRow->addLayout(grid);
    gridRow->addStretch(1);
    group->addLayout(gridRow);

    group->addWidget(header("Lề", settings_));
    padding_ = new Slider(
        kPaddingMin, kPaddingMin, kPaddingMax, Slider::panel(), settings_, kSliderSteps);
    connect(padding_, &Slider::valueChanged, this,
        [this](double v) { write([v](Backdrop& b) { b.padding = v; }); });
    group->addWidget(padding_);
    group->addWidget(header("Bo góc", settings_));
    radius_
        = new Slider(kRadiusMin, kRadiusMin, kRadiusMax, Slider::panel(), settings_, kSliderSteps);
    connect(radius_, &Slider::valueChanged, this,
        [this](double v) { write([v](Backdrop& b) { b.radius = v; }); });
    group->addWidget(radius_);

    shadow_ = new Switch(QString(), settings_);
    connect(shadow_, &QAbstractButton::toggled, this,
        [this](bool on) { write([on](Backdrop& b) { b.shadow = on; }); });
    group->addLayout(switchRow(L("Đổ bóng"), Theme::font(11.5), shadow_));

    group->addWidget(header("Tỉ lệ khung", settings_));
    aspect_ = new QComboBox(settings_);
    for (const Backdrop::Aspect& choice : Backdrop::aspects())
        aspect_->addItem(choice.title());
    connect(aspect_, &QComboBox::currentIndexChanged, this,
        [this](int index) { write([index](Backdrop& b) { b.aspect = index; }); });
    group->addWidget(aspect_);
    settings_->setGraphicsEffect(new QGraphicsOpacityEffect(settings_));
    column->addWidget(settings_);

    auto* footnote = new QLabel(content);
    footnote->setFont(Theme::font(10.5));
    TextLayout::setWrappedText(
        footnote, L("Hợp để gửi lên mạng xã hội, slide hay tài liệu. Ảnh xuất ra kèm luôn nền."));
    footnote->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::cssColor(Theme::secondary())));
    column->addWidget(footnote);
    column->addStretch(1);
    setWidget(content);
    // The column scrolls: turning the wheel over the aspect picker must not change it.
    WheelFocus::guard(content);

    connect(&doc_, &EditorDoc::changed, this, &BackdropPanel::follow);
    follow();
}

void BackdropPanel::pick(int preset)
{
    write([preset](Backdrop& b) { b.preset = preset; });
    write([](Backdrop& b) { b.enabled = true; });
}

qreal BackdropPanel::swatchBorder(int index) const
{
    return static_cast<SwatchButton*>(swatches_.at(index))->border();
}

void BackdropPanel::write(const std::function<void(Backdrop&)>& change)
{
    Backdrop next = doc_.backdrop();
    change(next);
    doc_.setBackdrop(next);
}

void BackdropPanel::follow()
{
    const Backdrop& b = doc_.backdrop();
    if (shown_ == b)
        return;
    shown_ = b;
    const QSignalBlocker blockEnabled(enabled_), blockPadding(padding_), blockRadius(radius_),
        blockShadow(shadow_), blockAspect(aspect_);
    enabled_->follow(b.enabled);
    settings_->setEnabled(b.enabled);
    static_cast<QGraphicsOpacityEffect*>(settings_->graphicsEffect())
        ->setOpacity(b.enabled ? 1 : 0.45);
    const auto& presets = BackdropPreset::all();
    for (size_t i = 0; i < swatches_.size(); ++i) {
        static_cast<SwatchButton*>(swatches_[i])->setChosen(presets[i].id == b.preset);
    }
    padding_->setValue(b.padding);
    radius_->setValue(b.radius);
    shadow_->follow(b.shadow);
    aspect_->setCurrentIndex(std::clamp(b.aspect, 0, int(Backdrop::aspects().size()) - 1));
}

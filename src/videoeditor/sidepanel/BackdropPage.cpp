#include "videoeditor/sidepanel/BackdropPage.h"

#include "core/TextLookup.h"
#include "media/BackdropPreset.h"
#include "ui/PaintedButton.h"
#include "ui/Slider.h"
#include "ui/SwatchButton.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "video/VideoDoc.h"
#include "videoeditor/GroupCard.h"
#include "videoeditor/HintText.h"
#include "videoeditor/sidepanel/PageBuilders.h"
#include "videoeditor/sidepanel/PanelValues.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

BackdropPage::BackdropPage(VideoDoc& doc, QWidget* parent)
    : QWidget(parent)
    , doc_(doc)
{
    QVBoxLayout* page = PageBuilders::column(this, 12);
    page->addWidget(new PanelHeader(
        QStringLiteral("rectangle.inset.filled"), Theme::Editor::accent(), L("Nền"), this));

    enabled_ = new Switch(PageBuilders::switchLook(), QString(), this);
    connect(enabled_, &QAbstractButton::toggled, this,
        [this](bool on) { write([on](Backdrop& b) { b.enabled = on; }); });
    page->addWidget(new GroupCard(L("Nền cho video"),
        new HintText(L("Video được thu nhỏ vào giữa nền, bo góc và đổ bóng, giống bản demo dựng "
                       "sẵn."),
            this),
        enabled_, this));

    settings_ = new QWidget(this);
    QVBoxLayout* group = PageBuilders::column(settings_, 12);

    auto* colours = new QWidget;
    colours->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* grid = new QGridLayout(colours);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);
    const auto& presets = BackdropPreset::all();
    for (int i = 0; i < int(presets.size()); ++i) {
        const BackdropPreset& preset = presets[i];
        auto* swatch = new SwatchButton(
            SwatchButton::wide(),
            preset.usesImage ? SwatchButton::Fill()
                             : [preset](const QRectF& area) { return QBrush(preset.style(area)); },
            colours);
        const int id = presets[i].id;
        connect(swatch, &QAbstractButton::clicked, this, [this, id] { pick(id); });
        grid->addWidget(swatch, i / 3, i % 3);
        swatches_.push_back(swatch);
    }
    for (int c = 0; c < 3; ++c)
        grid->setColumnStretch(c, 1);
    group->addWidget(new GroupCard(L("Màu nền"), colours, nullptr, settings_));

    QWidget* frame = PageBuilders::cardContent();
    auto* frameColumn = static_cast<QVBoxLayout*>(frame->layout());
    padding_ = new Slider(L("Lề"), QString(), 0, kPaddingMin, kPaddingMax, Slider::editor(), frame);
    connect(padding_, &Slider::valueChanged, this,
        [this](double v) { write([v](Backdrop& b) { b.padding = v; }); });
    frameColumn->addWidget(padding_);
    radius_ = new Slider(L("Bo góc"), QString(), 0, 0, kRadiusMax, Slider::editor(), frame);
    connect(radius_, &Slider::valueChanged, this,
        [this](double v) { write([v](Backdrop& b) { b.radius = v; }); });
    frameColumn->addWidget(radius_);
    auto* shadowRow = new QHBoxLayout;
    shadowRow->addWidget(PageBuilders::caption(L("Đổ bóng"), frame));
    shadowRow->addStretch(1);
    shadow_ = new Switch(PageBuilders::switchLook(), QString(), frame);
    connect(shadow_, &QAbstractButton::toggled, this,
        [this](bool on) { write([on](Backdrop& b) { b.shadow = on; }); });
    shadowRow->addWidget(shadow_);
    frameColumn->addLayout(shadowRow);
    group->addWidget(new GroupCard(L("Khung"), frame, nullptr, settings_));
    page->addWidget(settings_);

    connect(&doc_, &VideoDoc::changed, this, &BackdropPage::follow);
    follow();
}

void BackdropPage::pick(int preset)
{
    write([preset](Backdrop& b) { b.preset = preset; });
    write([](Backdrop& b) { b.enabled = true; });
}

bool BackdropPage::swatchChosen(int index) const
{
    return static_cast<const SwatchButton*>(swatches_.at(index))->chosen();
}

void BackdropPage::write(const std::function<void(Backdrop&)>& change)
{
    Backdrop next = doc_.backdrop();
    change(next);
    doc_.setBackdrop(next);
}

void BackdropPage::follow()
{
    const Backdrop& b = doc_.backdrop();
    enabled_->follow(b.enabled);
    PageBuilders::dim(settings_, b.enabled, b.enabled ? 1 : 0.45);
    const auto& presets = BackdropPreset::all();
    for (size_t i = 0; i < swatches_.size(); ++i) {
        static_cast<SwatchButton*>(swatches_[i])->setChosen(presets[i].id == b.preset);
    }
    padding_->setValue(b.padding);
    padding_->setValueText(PanelValues::percent(b.padding));
    radius_->setValue(b.radius);
    radius_->setValueText(QString::number(PanelValues::truncatedTimes(b.radius, 1000)));
    shadow_->follow(b.shadow);
}

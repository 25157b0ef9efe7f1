#include "videoeditor/sidepanel/SpeedPage.h"

#include "core/TextLookup.h"
#include "ui/TextButton.h"
#include "ui/Theme.h"
#include "video/TimeTexts.h"
#include "video/VideoDoc.h"
#include "videoeditor/ChipChoice.h"
#include "videoeditor/GroupCard.h"
#include "videoeditor/HintText.h"
#include "videoeditor/ValueRow.h"
#include "videoeditor/sidepanel/PageBuilders.h"

#include <QVBoxLayout>

SpeedPage::SpeedPage(VideoDoc& doc, QWidget* parent)
    : QWidget(parent)
    , doc_(doc)
{
    QVBoxLayout* page = PageBuilders::column(this, 12);
    header_ = new PanelHeader(QStringLiteral("gauge.with.dots.needle.67percent"),
        Theme::systemOrange(), L("Tốc độ"), this);
    page->addWidget(header_);

    QWidget* whole = PageBuilders::cardContent();
    QList<ChipChoice::Option> options;
    for (double rate : {0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 4.0})
        options.append({rate, formatRate(rate)});
    rates_ = new ChipChoice(options, doc_.globalRate(), 4, whole);
    connect(rates_, &ChipChoice::selected, this,
        [this](const QVariant& v) { doc_.setGlobalRate(v.toDouble()); });
    whole->layout()->addWidget(rates_);
    whole->layout()->addWidget(new HintText(
        L("Tốc độ cả video (%@ – %@), tiếng giữ đúng cao độ", formatRate(0.25), formatRate(4)),
        whole));
    page->addWidget(new GroupCard(L("Tốc độ cả video"), whole, nullptr, this));

    QWidget* lengths = PageBuilders::cardContent();
    original_ = new ValueRow(L("Video gốc"), QString(), nullptr, lengths);
    edited_ = new ValueRow(L("Sau khi sửa"), QString(), nullptr, lengths);
    lengths->layout()->addWidget(original_);
    lengths->layout()->addWidget(edited_);
    page->addWidget(new GroupCard(L("Thời lượng"), lengths, nullptr, this));

    QWidget* segments = PageBuilders::cardContent();
    segments->layout()->addWidget(new HintText(L("Tăng tốc phần chờ, làm chậm phần quan trọng: "
                                                 "nhấn S hoặc bấm vào làn Tốc độ trên timeline."),
        segments));
    add_ = new TextButton(L("Thêm đoạn tốc độ"), QStringLiteral("plus"),
        TextButton::editor(TextButton::Role::plain, true), segments);
    connect(add_, &QAbstractButton::clicked, this,
        [this] { doc_.addSegment(SegmentKind::speed, doc_.current()); });
    segments->layout()->addWidget(add_);
    page->addWidget(new GroupCard(L("Tốc độ từng đoạn"), segments, nullptr, this));

    connect(&doc_, &VideoDoc::changed, this, &SpeedPage::follow);
    follow();
}

void SpeedPage::follow()
{
    header_->setBadge(formatRate(doc_.globalRate()));
    rates_->setSelection(doc_.globalRate());
    original_->setValue(formatTimeTenths(doc_.duration()));
    edited_->setValue(formatTimeTenths(doc_.map().outputDuration()));
}

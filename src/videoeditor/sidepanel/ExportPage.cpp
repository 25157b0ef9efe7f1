#include "videoeditor/sidepanel/ExportPage.h"

#include "core/KeyGlyphs.h"
#include "core/TextLookup.h"
#include "ui/TextButton.h"
#include "ui/Theme.h"
#include "video/ExportChoices.h"
#include "video/TimeTexts.h"
#include "video/VideoDoc.h"
#include "video/VideoExport.h"
#include "videoeditor/ChipChoice.h"
#include "videoeditor/GroupCard.h"
#include "videoeditor/HintText.h"
#include "videoeditor/ValueRow.h"
#include "videoeditor/sidepanel/PageBuilders.h"
#include "videoeditor/sidepanel/PanelValues.h"

#include <QLabel>
#include <QVBoxLayout>

namespace
{

QString sizeLabel(ExportSize size)
{
    switch (size) {
    case ExportSize::original:
        return L("Gốc");
    case ExportSize::p1080:
        return QStringLiteral("1080p");
    case ExportSize::p720:
        return QStringLiteral("720p");
    case ExportSize::p540:
        return QStringLiteral("540p");
    }
    return {};
}

QString qualityLabel(ExportQuality quality)
{
    switch (quality) {
    case ExportQuality::original:
        return L("Gốc");
    case ExportQuality::balanced:
        return L("Nén vừa");
    case ExportQuality::small:
        return L("Nén mạnh");
    }
    return {};
}

std::optional<QString> hintFor(ExportFormat format, ExportQuality quality)
{
    if (format == ExportFormat::gif)
        return std::nullopt;
    switch (quality) {
    case ExportQuality::original:
        return std::nullopt;
    case ExportQuality::balanced:
        return L("HEVC, nhẹ hơn khoảng 3–5 lần, gần như không thấy khác.");
    case ExportQuality::small:
        return L("HEVC, nhẹ nhất để gửi qua chat/email; chữ nhỏ có thể hơi mờ.");
    }
    return std::nullopt;
}

} // namespace

ExportPage::ExportPage(VideoDoc& doc, SidePanelActions actions, QWidget* parent)
    : QWidget(parent)
    , doc_(doc)
    , actions_(std::move(actions))
{
    QVBoxLayout* page = PageBuilders::column(this, 12);
    page->addWidget(new PanelHeader(
        QStringLiteral("square.and.arrow.up"), Theme::Editor::accent(), L("Xuất video"), this));

    QWidget* choices = PageBuilders::cardContent();
    QList<ChipChoice::Option> formatOptions, sizeOptions, qualityOptions;
    for (ExportFormat f : kAllExportFormats)
        formatOptions.append({int(f), rawValue(f).toUpper()});
    for (ExportSize s : kAllExportSizes)
        sizeOptions.append({int(s), sizeLabel(s)});
    for (ExportQuality q : kAllExportQualities)
        qualityOptions.append({int(q), qualityLabel(q)});
    formats_ = new ChipChoice(formatOptions, int(doc_.format()), std::nullopt, choices);
    connect(formats_, &ChipChoice::selected, this,
        [this](const QVariant& v) { doc_.setFormat(ExportFormat(v.toInt())); });
    sizes_ = new ChipChoice(sizeOptions, int(doc_.exportSize()), std::nullopt, choices);
    connect(sizes_, &ChipChoice::selected, this,
        [this](const QVariant& v) { doc_.setExportSize(ExportSize(v.toInt())); });
    qualities_ = new ChipChoice(qualityOptions, int(doc_.quality()), std::nullopt, choices);
    connect(qualities_, &ChipChoice::selected, this,
        [this](const QVariant& v) { doc_.setQuality(ExportQuality(v.toInt())); });
    hint_ = new HintText(QString(), choices);
    QLayout* column = choices->layout();
    column->addWidget(formats_);
    column->addWidget(PageBuilders::caption(L("Kích thước"), choices));
    column->addWidget(sizes_);
    column->addWidget(PageBuilders::caption(L("Dung lượng"), choices));
    column->addWidget(qualities_);
    column->addWidget(hint_);
    page->addWidget(new GroupCard(L("Định dạng"), choices, nullptr, this));

    QWidget* details = PageBuilders::cardContent();
    resolution_ = new ValueRow(L("Độ phân giải"), QString(), nullptr, details);
    original_ = new ValueRow(L("Video gốc"), QString(), nullptr, details);
    edited_ = new ValueRow(L("Sau khi sửa"), QString(), nullptr, details);
    effects_ = new ValueRow(L("Hiệu ứng"), QString(), nullptr, details);
    for (QWidget* row : {resolution_, original_, edited_, effects_})
        details->layout()->addWidget(row);
    page->addWidget(new GroupCard(L("Thông tin"), details, nullptr, this));

    using Role = TextButton::Role;
    save_ = new TextButton(L("Lưu bản mới"), QStringLiteral("square.and.arrow.down"),
        TextButton::editor(Role::primary, true), this);
    save_->setToolTip(keyGlyphsToNames(L("⌘S · giữ video gốc")));
    saveAs_ = new TextButton(L("Lưu thành…"), QStringLiteral("folder.badge.plus"),
        TextButton::editor(Role::plain, true), this);
    saveAs_->setToolTip(keyGlyphsToNames(QStringLiteral("⇧⌘S")));
    copy_ = new TextButton(L("Sao chép tệp"), QStringLiteral("doc.on.doc"),
        TextButton::editor(Role::plain, true), this);
    copy_->setToolTip(keyGlyphsToNames(QStringLiteral("⌘C")));
    const std::pair<TextButton*, std::function<void()>*> wiring[]
        = {{save_, &actions_.save}, {saveAs_, &actions_.saveAs}, {copy_, &actions_.copyFile}};
    buttons_ = new QWidget(this);
    auto* buttons = new QVBoxLayout(buttons_);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    for (const auto& [button, action] : wiring) {
        connect(button, &QAbstractButton::clicked, this, [action] {
            if (*action)
                (*action)();
        });
        buttons->addWidget(button);
    }
    page->addWidget(buttons_);

    connect(&doc_, &VideoDoc::changed, this, &ExportPage::follow);
    follow();
}

QWidget* ExportPage::takeButtons()
{
    layout()->removeWidget(buttons_);
    return buttons_;
}

void ExportPage::follow()
{
    formats_->setSelection(int(doc_.format()));
    sizes_->setSelection(int(doc_.exportSize()));
    qualities_->setSelection(int(doc_.quality()));
    const bool gif = doc_.format() == ExportFormat::gif;
    PageBuilders::dim(sizes_, !gif, gif ? 0.4 : 1);
    PageBuilders::dim(qualities_, !gif, gif ? 0.4 : 1);
    const std::optional<QString> hint = hintFor(doc_.format(), doc_.quality());
    hint_->setText(hint.value_or(QString()));
    hint_->setVisible(hint.has_value());

    // What the chosen format writes: a GIF is smaller and has its own pace.
    const std::optional<QString> resolution = PanelValues::resolution(
        VideoExport::writtenSize(doc_.pixelSize(), doc_.format(), doc_.exportSize()));
    resolution_->setValue(gif && resolution
            ? L("%@ · %@ khung hình/giây", *resolution, QString::number(VideoExport::kGifFps))
            : resolution.value_or(QString()));
    resolution_->setVisible(resolution.has_value());
    original_->setValue(formatTimeTenths(doc_.duration()));
    edited_->setValue(formatTimeTenths(doc_.map().outputDuration()));
    effects_->setValue(QString::number(doc_.segments().size()));
}

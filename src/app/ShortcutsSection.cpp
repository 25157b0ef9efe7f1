#include "app/ShortcutsSection.h"

#include "app/FormLabels.h"
#include "app/ShortcutRecorder.h"
#include "core/KeyGlyphs.h"
#include "core/Shortcuts.h"
#include "core/TextLookup.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{

QWidget* hintRow(const QString& text, const QString& keys)
{
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(FormLabels::text(text), 1);
    auto* cap = new QLabel(keys);
    cap->setObjectName(QStringLiteral("keys"));
    cap->setTextFormat(Qt::PlainText);
    cap->setStyleSheet(QStringLiteral("font-weight: bold; padding: 2px 8px; border-radius: 5px;"
                                      "background: rgba(128, 128, 128, 40);"));
    line->addWidget(cap);
    return row;
}

} // namespace

ShortcutsSection::ShortcutsSection(Shortcuts& shortcuts, GlobalHotKeys& hotKeys, QWidget* parent)
    : QGroupBox(parent)
    , shortcuts_(shortcuts)
{
    setObjectName(QStringLiteral("shortcuts"));
    auto* layout = new QVBoxLayout(this);

    auto* header = new QHBoxLayout;
    header->addWidget(FormLabels::title(L("Phím tắt")), 1);
    restore_ = new QPushButton(L("Khôi phục mặc định"));
    restore_->setObjectName(QStringLiteral("restoreDefaults"));
    restore_->setFlat(true);
    restore_->setCursor(Qt::PointingHandCursor);
    FormLabels::useCaptionFont(restore_);
    QPalette link = restore_->palette();
    link.setColor(QPalette::ButtonText, link.color(QPalette::Link));
    restore_->setPalette(link);
    connect(restore_, &QPushButton::clicked, this, [this] { shortcuts_.resetAll(); });
    header->addWidget(restore_);
    layout->addLayout(header);

    for (ShortcutAction action : ShortcutActions::allCases())
        layout->addWidget(new ShortcutRecorder(action, shortcuts, hotKeys));
    // Keys of the notch itself, which cannot be changed.
    layout->addWidget(hintRow(L("Bôi đen xong bấm Shift một lần → dịch ngay"),
        keyGlyphsToNames(QStringLiteral("⇧ Shift"))));
    layout->addWidget(hintRow(L("Dán nhanh mục 1–9 (khi bảng đầu màn hình đang mở)"),
        keyGlyphsToNames(QStringLiteral("⌘ 1…9"))));
    layout->addWidget(hintRow(L("Dán / Xoá / Ghim / Dịch mục đang chọn"),
        keyGlyphsToNames(QStringLiteral("↩ / ⌘⌫ / ⌘P / ⌘T"))));

    layout->addWidget(FormLabels::caption(keyGlyphsToNames(
        L("Bấm vào phím tắt rồi nhấn tổ hợp mới. Esc để huỷ, ⌫ để tắt phím tắt đó."))));

    // Every recording and reset changes the revision.
    connect(&shortcuts_, &Shortcuts::revisionChanged, this, &ShortcutsSection::refreshHeader);
    refreshHeader();
}

void ShortcutsSection::refreshHeader()
{
    restore_->setVisible(!shortcuts_.allDefault());
}

#include "notch/EmptyState.h"

#include "core/TextLookup.h"
#include "notch/SymbolHint.h"
#include "notch/TabButton.h"

#include <QBoxLayout>

EmptyState::EmptyState(QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addStretch();
    column->addStretch();
}

EmptyState::Content EmptyState::forClips(NotchTab tab, bool searching)
{
    if (searching)
        return {QStringLiteral("magnifyingglass"), L("Không tìm thấy mục nào")};
    if (tab == NotchTab::pinned)
        return {QStringLiteral("pin"), L("Chưa ghim mục nào — chuột phải một mục để ghim")};
    return {QStringLiteral("doc.on.clipboard"), L("Copy bất kỳ thứ gì, nó sẽ xuất hiện ở đây")};
}

EmptyState::Content EmptyState::forMissingTool(NotchTab tab)
{
    return {TabButton::symbolOf(tab), L("%@: công cụ này chưa có.", NotchTabs::title(tab))};
}

void EmptyState::setContent(const Content& content)
{
    if (content_ == content && hint_)
        return;
    // A hint keeps its symbol for life: a new symbol takes a new hint.
    if (!hint_ || content.symbol != content_.symbol) {
        delete hint_;
        hint_ = new SymbolHint(content.symbol, content.text);
        static_cast<QVBoxLayout*>(layout())->insertWidget(1, hint_);
    } else {
        hint_->setText(content.text);
    }
    content_ = content;
    setAccessibleName(content.text);
}

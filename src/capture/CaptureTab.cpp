#include "capture/CaptureTab.h"

#include "capture/CaptureButton.h"
#include "capture/CaptureCoordinator.h"
#include "capture/RecentThumb.h"
#include "capture/RecordingState.h"
#include "clipboard/Pasteboard.h"
#include "core/CaseMapping.h"
#include "core/KeyGlyphs.h"
#include "core/MainQueue.h"
#include "core/Shortcuts.h"
#include "core/TextLookup.h"
#include "platform/Workspace.h"
#include "ui/HoverCursor.h"
#include "ui/TextLayout.h"
#include "ui/Theme.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{

QLabel* header(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = Theme::font(9.5, QFont::Black);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: rgba(255,255,255,102);"));
    return label;
}

QToolButton* link(QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    QFont font = Theme::font(10.5, QFont::DemiBold);
    button->setFont(font);
    button->setStyleSheet(QStringLiteral(
        "QToolButton { color: rgba(255,255,255,140); border: none; background: transparent; }"));
    pointingHandOnHover(button);
    return button;
}

void clearLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget())
            delete widget;
        if (QLayout* inner = item->layout()) {
            clearLayout(inner);
            delete inner;
        }
        delete item;
    }
}

} // namespace

CaptureTab::CaptureTab(Services services, QWidget* parent)
    : QWidget(parent)
    , services_(std::move(services))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    groupsHost_ = new QWidget(this);
    groups_ = new QHBoxLayout(groupsHost_);
    groups_->setContentsMargins(0, 0, 0, 0);
    groups_->setSpacing(10);
    column->addWidget(groupsHost_);

    column->addWidget(header(L("CHỤP RỒI LÀM NGAY"), this));
    auto* chips = new QHBoxLayout;
    chips->setSpacing(6);
    for (const CaptureItem& item : CaptureItems::quickItems(services_.actions)) {
        auto* chip = new QuickChip(item, this);
        connect(chip, &QAbstractButton::clicked, this,
            [this, action = item.action] { collapseThenRun(action); });
        chips->addWidget(chip);
    }
    chips->addStretch();
    column->addLayout(chips);

    auto* recentRow = new QHBoxLayout;
    recentRow->addWidget(header(L("GẦN ĐÂY · bấm để sửa"), this));
    recentRow->addStretch();
    openLink_ = link(this);
    connect(openLink_, &QAbstractButton::clicked, this, [this] {
        collapse();
        if (services_.actions.openImageOrVideo)
            services_.actions.openImageOrVideo();
    });
    barLink_ = link(this);
    connect(barLink_, &QAbstractButton::clicked, this, [this] {
        collapse();
        if (services_.showCaptureBar)
            services_.showCaptureBar();
    });
    folderLink_ = link(this);
    folderLink_->setText(L("Thư mục"));
    connect(folderLink_, &QAbstractButton::clicked, this, [this] {
        if (services_.screenshotFolder)
            services_.workspace.openFile(services_.screenshotFolder());
    });
    recentRow->addWidget(openLink_);
    recentRow->addWidget(barLink_);
    recentRow->addWidget(folderLink_);
    column->addLayout(recentRow);

    empty_ = new QLabel(this);
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setMinimumHeight(60);
    empty_->setWordWrap(true);
    QFont emptyFont = Theme::font(12);
    empty_->setFont(emptyFont);
    empty_->setStyleSheet(QStringLiteral("color: rgba(255,255,255,115);"));
    column->addWidget(empty_);

    scroll_ = new QScrollArea(this);
    QScrollArea* scroll = scroll_;
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setFixedHeight(RecentThumb::kHeight);
    scroll->setStyleSheet(QStringLiteral("background: transparent;"));
    stripHost_ = new QWidget;
    strip_ = new QHBoxLayout(stripHost_);
    strip_->setContentsMargins(0, 0, 0, 0);
    strip_->setSpacing(8);
    strip_->addStretch();
    scroll->setWidget(stripHost_);
    column->addWidget(scroll);
    column->addStretch();

    connect(&services_.recording, &RecordingState::isRecordingChanged, this,
        &CaptureTab::rebuildButtons);
    connect(
        &services_.capture, &CaptureCoordinator::recentChanged, this, &CaptureTab::rebuildStrip);
    connect(&services_.shortcuts, &Shortcuts::revisionChanged, this, [this] {
        rebuildButtons();
        updateLinks();
    });
    rebuildButtons();
    updateLinks();
    rebuildStrip();
}

void CaptureTab::updateLinks()
{
    openLink_->setText(L("Mở ảnh / video…"));
    // The capture bar's own hot key, as it is now.
    barLink_->setText(keyGlyphsToNames(
        services_.shortcuts.substituteCurrentKeys(L("Thanh chụp ⌥⇧5")), CommandKey::super));
}

void CaptureTab::rebuildButtons()
{
    clearLayout(groups_);
    const auto addGroup = [this](const QString& title, const QList<CaptureItem>& items) {
        auto* group = new QWidget(groupsHost_);
        auto* column = new QVBoxLayout(group);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(5);
        column->addWidget(header(interfaceUpperCased(title), group));
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        for (const CaptureItem& item : items) {
            auto* button = new CaptureButton(item, group);
            connect(button, &QAbstractButton::clicked, this,
                [this, action = item.action] { collapseThenRun(action); });
            row->addWidget(button);
        }
        column->addLayout(row);
        // Each button is first given the width its texts need; room left over, or missing,
        // is shared in the measure of what each group asks for.
        groups_->addWidget(group, group->sizeHint().width(), Qt::AlignTop);
    };
    addGroup(L("Chụp ảnh"), CaptureItems::captureItems(services_.actions, services_.shortcuts));
    addGroup(L("Quay video"),
        CaptureItems::recordItems(services_.actions, services_.shortcuts, services_.recording));
}

void CaptureTab::rebuildStrip()
{
    const QStringList recent = services_.capture.recent();
    // Thumbnails whose file stays keep their picture; the others go.
    QHash<QString, QPointer<RecentThumb>> kept;
    for (auto it = thumbs_.cbegin(); it != thumbs_.cend(); ++it) {
        if (!it.value())
            continue;
        if (recent.contains(it.key()))
            kept.insert(it.key(), it.value());
        else
            delete it.value();
    }
    thumbs_ = kept;
    while (strip_->count() > 0)
        delete strip_->takeAt(0);

    const RecentThumb::Actions actions{[this](const QString& path) { openRecent(path); },
        [this](const QString& path) { services_.workspace.openFile(path); },
        [this](const QString& path) { services_.workspace.revealFile(path); },
        [this](const QString& path) { copyFile(path); }};
    for (const QString& path : recent) {
        QPointer<RecentThumb>& thumb = thumbs_[path];
        if (!thumb)
            thumb = new RecentThumb(path, actions, stripHost_);
        strip_->addWidget(thumb);
    }
    strip_->addStretch();

    empty_->setVisible(recent.isEmpty());
    scroll_->setVisible(!recent.isEmpty());
    TextLayout::setWrappedText(empty_,
        CaptureCoordinator::screenCaptureAllowed()
            ? L("Chưa có ảnh chụp hay video nào.")
            : L("Cần bật quyền Ghi màn hình cho Velmoratix trong Cài đặt hệ thống."));
}

void CaptureTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    services_.capture.refreshRecent();
}

void CaptureTab::collapse()
{
    if (services_.collapse)
        services_.collapse();
}

void CaptureTab::collapseThenRun(const std::function<void()>& action)
{
    collapse();
    if (action)
        services_.queue.after(kActionDelayMs, this, action);
}

void CaptureTab::openRecent(const QString& path)
{
    // Deleted or moved since the strip was filled.
    if (!QFileInfo::exists(path)) {
        services_.capture.recentFileGone(path);
        return;
    }
    if (RecentThumb::isVideo(path)) {
        if (services_.openVideo)
            services_.openVideo(path);
    } else {
        services_.capture.openImage(path);
    }
}

void CaptureTab::copyFile(const QString& path)
{
    services_.pasteboard.write(RecentThumb::fileData(path));
}

QList<CaptureButton*> CaptureTab::buttons() const
{
    return groupsHost_->findChildren<CaptureButton*>();
}

QList<QuickChip*> CaptureTab::chips() const
{
    return findChildren<QuickChip*>();
}

QList<RecentThumb*> CaptureTab::thumbs() const
{
    QList<RecentThumb*> list;
    for (int i = 0; i < strip_->count(); ++i) {
        if (auto* thumb = qobject_cast<RecentThumb*>(strip_->itemAt(i)->widget()))
            list.append(thumb);
    }
    return list;
}

#include "notch/ClipboardTab.h"

#include "clipboard/ClipboardStore.h"
#include "core/KeyGlyphs.h"
#include "core/Shortcuts.h"
#include "core/TextLookup.h"
#include "notch/ClipSearchIndex.h"
#include "notch/ClipStrip.h"
#include "notch/EmptyState.h"
#include "notch/FilterChips.h"
#include "notch/NotchModel.h"
#include "platform/KeyInputWarmUp.h"
#include "ui/SymbolButton.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <utility>

namespace
{

constexpr int kSpacing = 10;
constexpr int kSearchHeight = 28;
constexpr int kSearchPad = 10;
constexpr qreal kSearchRadius = 8;
constexpr qreal kSearchSymbol = 11;
constexpr int kFooterSpacing = 14;
// About one frame of the screen.
constexpr int kTypingFrameMs = 16;

// A key hint's key, on its small rounded plate.
QLabel* keyLabel(const QString& key)
{
    auto* label = new QLabel(key);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Theme::font(9.5, QFont::Bold));
    label->setStyleSheet(
        QStringLiteral("QLabel { background-color: %1; border-radius: 3px;"
                       " padding: 1px 4px; color: %2; }")
            .arg(Theme::cssColor(Theme::white(0.12)), Theme::cssColor(Theme::white(0.45))));
    return label;
}

QLabel* footerLabel(const QString& text, qreal opacity)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Theme::font(10));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Theme::white(opacity));
    label->setPalette(palette);
    return label;
}

} // namespace

ClipboardTab::ClipboardTab(NotchModel& model, ClipContextMenu::Services services, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , services_(services)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kSpacing);
    column->addWidget(makeSearchRow());

    body_ = new QStackedWidget;
    body_->setFixedHeight(ClipStrip::kHeight);
    strip_ = new ClipStrip(model_, services_);
    empty_ = new EmptyState;
    body_->addWidget(strip_);
    body_->addWidget(empty_);
    column->addWidget(body_);
    column->addWidget(makeFooter());
    column->addStretch();

    connect(
        &services_.clips, &ClipboardStore::itemsChanged, this, [this] { refresh(Change::store); });
    // A copy made while the panel is open is what the user reaches for next: it takes
    // the selection, so that Return pastes it rather than the clip selected before.
    connect(&services_.clips, &ClipboardStore::didCapture, this, [this](const ClipItem& clip) {
        if (model_.state() == NotchState::expanded && shownIDs_.contains(clip.id))
            model_.setSelectedID(clip.id);
    });
    connect(&model_, &NotchModel::tabChanged, this, [this] { refresh(Change::tab); });
    connect(&model_, &NotchModel::queryChanged, this, [this](const QString& query) {
        if (search_->text() != query)
            search_->setText(query);
        clear_->setVisible(!query.isEmpty());
        // The first key of a burst is searched at once, the rest once per frame; a query
        // set any other way is searched now.
        if (typing_ && typingFrame_.isActive()) {
            typedRefreshPending_ = true;
            return;
        }
        typedRefreshPending_ = false;
        refresh(Change::query);
        if (typing_)
            typingFrame_.start();
    });
    connect(&model_, &NotchModel::searchKeysArrived, this, [this] {
        if (model_.filters())
            refresh(Change::store);
    });
    typingFrame_.setSingleShot(true);
    typingFrame_.setInterval(kTypingFrameMs);
    connect(&typingFrame_, &QTimer::timeout, this, [this] {
        if (!typedRefreshPending_)
            return;
        typedRefreshPending_ = false;
        refresh(Change::query);
        typingFrame_.start();
    });
    connect(&model_, &NotchModel::selectedIDChanged, this, &ClipboardTab::selectionChanged);
    connect(&model_, &NotchModel::focusSearchChanged, this,
        [this] { search_->setFocus(Qt::OtherFocusReason); });
    connect(
        &Shortcuts::shared(), &Shortcuts::revisionChanged, this, &ClipboardTab::updateFooterText);
    refresh(Change::store);
}

const QList<ClipKind>& ClipboardTab::chipKinds()
{
    static const QList<ClipKind> kinds
        = {ClipKind::text, ClipKind::link, ClipKind::image, ClipKind::color, ClipKind::file};
    return kinds;
}

QWidget* ClipboardTab::makeSearchRow()
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    // The box and its magnifying glass are painted by the tab, under the field.
    searchBox_ = new QWidget;
    searchBox_->setFixedHeight(kSearchHeight);
    auto* box = new QHBoxLayout(searchBox_);
    box->setContentsMargins(kSearchPad + int(kSearchSymbol * 1.25) + 6, 0, kSearchPad, 0);
    box->setSpacing(6);
    search_ = new QLineEdit;
    search_->setFrame(false);
    search_->setFont(Theme::font(12));
    search_->setPlaceholderText(L("Tìm kiếm… gõ @ để lọc (@link @image @color @chrome)"));
    QPalette palette = search_->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, Qt::white);
    palette.setColor(QPalette::PlaceholderText, Theme::white(0.35));
    search_->setPalette(palette);
    search_->setAttribute(Qt::WA_MacShowFocusRect, false);
    search_->setText(model_.query());
    connect(search_, &QLineEdit::textEdited, this, &ClipboardTab::searchTyped);
    search_->installEventFilter(this);
    box->addWidget(search_);
    clear_ = new SymbolButton(
        QStringLiteral("xmark.circle.fill"), QString(), SymbolButton::panel(11, Theme::white(0.4)));
    clear_->setVisible(!model_.query().isEmpty());
    connect(clear_, &QAbstractButton::clicked, this, [this] { model_.setQuery(QString()); });
    box->addWidget(clear_);
    layout->addWidget(searchBox_, 1);

    chips_ = new FilterChips(model_, chipKinds());
    layout->addWidget(chips_);
    return row;
}

QWidget* ClipboardTab::makeFooter()
{
    auto* footer = new QWidget;
    footerRow_ = footer;
    auto* layout = new QHBoxLayout(footer);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kFooterSpacing);
    // The key texts name the keys as Linux users know them.
    const QList<QPair<QString, QString>> hints = {
        {keyGlyphsToNames(QStringLiteral("↩")), L("Dán")},
        {keyGlyphsToNames(QStringLiteral("⌘1–9")), L("Dán nhanh")},
        {QStringLiteral("←→"), L("Chọn")},
        {L("Chuột phải"), L("Thêm thao tác")},
    };
    for (const auto& [key, label] : hints) {
        auto* hint = new QWidget;
        auto* pair = new QHBoxLayout(hint);
        pair->setContentsMargins(0, 0, 0, 0);
        pair->setSpacing(4);
        pair->addWidget(keyLabel(key));
        pair->addWidget(footerLabel(label, 0.45));
        layout->addWidget(hint);
        hints_.append(hint);
    }
    // The closing text takes the room left.
    footerText_ = footerLabel(QString(), 0.35);
    footerText_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    footerText_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    footer->installEventFilter(this);
    layout->addWidget(footerText_, 1);
    updateFooterText();
    return footer;
}

void ClipboardTab::updateFooterText()
{
    // The default hot keys in the text become the ones the user set.
    footer_ = displayText(L("⇧⌘V mở/đóng · Bôi đen + ⇧ để dịch"));
    footerText_->setToolTip(footer_);
    elideFooter();
}

void ClipboardTab::elideFooter()
{
    const QFontMetrics metrics(footerText_->font());
    const int whole = metrics.horizontalAdvance(footer_);
    const int width = footerRow_->width();
    const auto used = [this] {
        int sum = 0;
        for (QWidget* hint : hints_) {
            if (!hint->isHidden())
                sum += hint->sizeHint().width() + kFooterSpacing;
        }
        return sum;
    };
    for (QWidget* hint : hints_)
        hint->setVisible(true);
    // Selecting with the arrows, then quick paste, then the right click give way; paste
    // with Enter stays.
    for (const int giving : {2, 1, 3}) {
        if (width - used() >= whole || giving >= hints_.size())
            break;
        hints_[giving]->setVisible(false);
    }
    footerText_->setText(metrics.elidedText(footer_, Qt::ElideRight, width - used()));
}

bool ClipboardTab::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == footerRow_ && event->type() == QEvent::Resize)
        elideFooter();
    // The first key typed into the field would wait while the key input builds itself:
    // it is built as the panel opens instead.
    if (watched == search_ && event->type() == QEvent::FocusIn)
        KeyInputWarmUp::run(search_->window()->windowHandle());
    return QWidget::eventFilter(watched, event);
}

void ClipboardTab::searchTyped(const QString& text)
{
    typing_ = true;
    model_.setQuery(text);
    typing_ = false;
}

QList<ClipItem> ClipboardTab::shownItems() const
{
    return model_.filteredItems(services_.clips.items());
}

bool ClipboardTab::showsStrip() const
{
    return body_->currentWidget() == strip_;
}

void ClipboardTab::refresh(Change change)
{
    const QList<ClipItem>& all = services_.clips.items();
    if (change == Change::store)
        model_.searchIndex().syncInBackground(all);
    if (change == Change::query)
        queryPending_ = true;
    // A long history is searched on a worker: keys typed meanwhile echo at once, and each
    // outdates the search before it. Until the rows arrive the strip shows the last ones.
    if (all.size() >= kBackgroundClips && model_.filters()) {
        // The history's keys are still being made: the search runs when they arrive
        // rather than keying the whole history here.
        if (model_.searchIndex().keying(all)) {
            model_.cancelSearch();
            return;
        }
        model_.searchRows(all, [this, all, change](QList<qsizetype> rows) {
            // Found in a list changed since: searched again in the new one.
            if (all.constData() != services_.clips.items().constData()
                || all.size() != services_.clips.items().size()) {
                refresh(Change::store);
                return;
            }
            showRows(all, rows, change);
        });
        return;
    }
    model_.cancelSearch();
    showRows(all, model_.filteredRows(all), change);
}

void ClipboardTab::showRows(const QList<ClipItem>& all, const QList<qsizetype>& rows, Change change)
{
    // A search typed while another was under way selects its first match, whatever
    // change brought its rows.
    if (std::exchange(queryPending_, false))
        change = Change::query;
    // Positions first: of a long history only the clips the strip can show are copied.
    QList<QUuid> ids;
    ids.reserve(rows.size());
    QList<ClipItem> cards;
    cards.reserve(qMin<qsizetype>(rows.size(), ClipStrip::kMaxCards));
    for (const qsizetype row : rows) {
        ids.append(all[row].id);
        if (cards.size() < ClipStrip::kMaxCards)
            cards.append(all[row]);
    }

    if (rows.isEmpty()) {
        empty_->setContent(EmptyState::forClips(model_.tab(), !model_.query().isEmpty()));
        body_->setCurrentWidget(empty_);
    } else {
        body_->setCurrentWidget(strip_);
    }
    strip_->setItems(cards);

    const auto selected = model_.selectedID();
    if (change == Change::query) {
        // A new search selects its first match.
        model_.setSelectedID(ids.isEmpty() ? std::nullopt : std::optional<QUuid>(ids.first()));
    } else if (selected && !ids.contains(*selected) && shownIDs_.contains(*selected)) {
        // The selected clip left the list (deleted, unpinned, cleared): the clip now at its
        // place is selected, on another tab the first one.
        const qsizetype was = change == Change::store ? shownIDs_.indexOf(*selected) : 0;
        model_.setSelectedID(
            ids.isEmpty() ? std::nullopt : std::optional<QUuid>(ids.at(qMin(was, ids.size() - 1))));
    } else if (!selected && selectFirstShown_ && !ids.isEmpty()) {
        // Opened while its search was still under way.
        model_.setSelectedID(ids.first());
    }
    selectFirstShown_ = false;
    shownIDs_ = ids;
    emit rowsShown();
}

void ClipboardTab::selectionChanged()
{
    strip_->viewport()->update();
    // A card the pointer rests on selected itself: the strip stays where it is.
    if (model_.selectionFromHover()) {
        model_.setSelectionFromHover(false);
        return;
    }
    if (const auto selected = model_.selectedID())
        strip_->scrollToCard(*selected, true);
}

void ClipboardTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    selectFirstShown_ = true;
    refresh(Change::tab);
    if (!model_.selectedID() && !shownIDs_.isEmpty())
        model_.setSelectedID(shownIDs_.first());
    // Each opening starts at the newest clip. A selection kept from an earlier opening
    // stays where it is without pulling the strip along; the arrow keys bring it back
    // into view from there.
    strip_->scrollToStart();
}

void ClipboardTab::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(searchBox_->mapTo(this, QPoint(0, 0)), searchBox_->size());
    QPainterPath shape;
    shape.addRoundedRect(box, kSearchRadius, kSearchRadius);
    painter.fillPath(shape, Theme::white(0.09));
    const qreal symbol = kSearchSymbol * 1.25;
    Symbols::draw(painter, QRectF(box.left() + kSearchPad, box.top(), symbol, box.height()),
        QStringLiteral("magnifyingglass"), kSearchSymbol, Theme::white(0.5));
}

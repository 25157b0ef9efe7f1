#include "notch/ToastContent.h"

#include "clipboard/ClipboardStore.h"
#include "core/TextLookup.h"
#include "notch/NotchModel.h"
#include "notch/TextLines.h"
#include "translate/TranslateViewModel.h"
#include "ui/Symbols.h"
#include "ui/TextButton.h"
#include "ui/Theme.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QPainter>

namespace
{

constexpr qreal kMessagePad = 10;
constexpr qreal kClipPad = 8;
constexpr qreal kSpacing = 10;
constexpr qreal kBadgeSize = 24;
constexpr qreal kMessageSymbolSize = 13;
constexpr int kMessageMaxLines = 2;
// The toast is the notch plus 50: 44 for the row and 6 of black below it.
constexpr int kBelowRow = 6;

const QColor kGreen(48, 209, 88);
const QColor kYellow(255, 214, 10);

QFont messageFont()
{
    return Theme::font(11.5, QFont::DemiBold);
}
QFont clipTitleFont()
{
    return Theme::font(11, QFont::Bold);
}
QFont clipDetailFont()
{
    return Theme::font(11);
}

QString copiedTitle(const ClipItem& item)
{
    return L("Đã sao chép · %@", item.subtitle());
}

// Draws the lines as one block centred vertically in `column`.
void drawCentred(QPainter& painter, const QRectF& column, const QList<QPair<QFont, QColor>>& styles,
    const QStringList& lines, qreal spacing)
{
    const qreal height = TextLines::height(styles, lines, spacing);
    const QRectF block(column.left(), column.center().y() - height / 2, column.width(), height);
    TextLines::draw(painter, block, styles, lines, spacing);
}

} // namespace

const QString ToastContent::kMessageMarker = QStringLiteral("__message__");

ToastContent::ToastContent(NotchModel& model, ClipboardStore& store, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , store_(store)
{
    row_ = new QHBoxLayout(this);
    row_->setSpacing(int(kSpacing));
    row_->addSpacing(int(kBadgeSize));
    textSlot_ = new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
    row_->addSpacerItem(textSlot_);
    row_->addSpacing(4);
    translate_
        = new TextButton(L("Dịch"), QStringLiteral("character.bubble"), TextButton::pill(), this);
    pin_ = new TextButton(L("Ghim"), QStringLiteral("pin"), TextButton::pill(), this);
    delete_ = new TextButton(L("Xoá"), QStringLiteral("trash"), TextButton::pill(), this);
    row_->addWidget(translate_);
    row_->addWidget(pin_);
    row_->addWidget(delete_);

    connect(translate_, &QAbstractButton::clicked, this, &ToastContent::translateItem);
    connect(pin_, &QAbstractButton::clicked, this, &ToastContent::togglePin);
    connect(delete_, &QAbstractButton::clicked, this, &ToastContent::deleteItem);
    connect(&model_, &NotchModel::toastItemChanged, this, &ToastContent::refresh);
    connect(&model_, &NotchModel::notchSizeChanged, this, &ToastContent::updateMargins);
    refresh();
}

ClipItem ToastContent::messageItem(const QString& message)
{
    ClipItem item;
    item.id = QUuid::createUuid();
    item.kind = ClipKind::text;
    item.text = message;
    item.sourceAppName = kMessageMarker;
    item.date = QDateTime::currentDateTime();
    item.pinned = false;
    item.byteSize = 0;
    item.copyCount = 1;
    return item;
}

bool ToastContent::isMessage(const ClipItem& item)
{
    return item.sourceAppName == kMessageMarker;
}

bool ToastContent::offersTranslation(const ClipItem& item)
{
    switch (item.kind) {
    case ClipKind::text:
    case ClipKind::link:
        return true;
    case ClipKind::image:
        return item.ocrText.has_value();
    case ClipKind::color:
    case ClipKind::file:
        return false;
    }
    return false;
}

QString ToastContent::translationSource(const ClipItem& item)
{
    if (item.kind == ClipKind::image)
        return item.ocrText.value_or(QString());
    return item.fullText();
}

QStringList ToastContent::shownLines() const
{
    const auto& item = model_.toastItem();
    if (!item)
        return {};
    if (isMessage(*item)) {
        const QRectF row = rowRect();
        const qreal left = row.left() + kMessageSymbolSize + 3 + kSpacing;
        // A refusal that names a file shortens the name, never its reason.
        return TextLines::wrappedShorteningNames(TextLines::preview(item->text.value_or(QString())),
            messageFont(), qMax(1.0, row.right() - kSpacing - left), kMessageMaxLines);
    }
    const qreal width = qMax(1, textSlot_->geometry().width());
    // One line shows: only the start of a long text is elided into it.
    const QString detail
        = TextLines::preview(item->displayText(TextLines::kPreviewChars)).replace(u'\n', u' ');
    return {QFontMetricsF(clipTitleFont()).elidedText(copiedTitle(*item), Qt::ElideRight, width),
        TextLines::elidedLine(detail, clipDetailFont(), width)};
}

void ToastContent::paintEvent(QPaintEvent*)
{
    const auto& item = model_.toastItem();
    if (!item)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF row = rowRect();

    if (isMessage(*item)) {
        const QRectF symbol(row.left(), row.top(), kMessageSymbolSize + 3, row.height());
        Symbols::draw(painter, symbol, QStringLiteral("sparkles"), kMessageSymbolSize, kYellow);
        const QRectF text(symbol.right() + kSpacing, row.top(),
            row.right() - kSpacing - symbol.right() - kSpacing, row.height());
        drawCentred(painter, text, {{messageFont(), Qt::white}}, shownLines(), 0);
        return;
    }

    const QRectF badge(row.left(), row.center().y() - kBadgeSize / 2, kBadgeSize, kBadgeSize);
    QColor badgeFill = kGreen;
    badgeFill.setAlphaF(0.2f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(badgeFill);
    painter.drawEllipse(badge);
    Symbols::draw(painter, badge, QStringLiteral("checkmark"), 11, kGreen);

    const QRect slot = textSlot_->geometry();
    const QRectF column(slot.x(), row.top(), slot.width(), row.height());
    drawCentred(painter, column,
        {{clipTitleFont(), Qt::white}, {clipDetailFont(), Theme::white(0.6)}}, shownLines(), 1);
}

void ToastContent::refresh()
{
    const auto& item = model_.toastItem();
    const bool clip = item && !isMessage(*item);
    translate_->setVisible(clip && offersTranslation(*item));
    pin_->setVisible(clip);
    delete_->setVisible(clip);
    if (clip) {
        pin_->setTitle(item->pinned ? L("Bỏ ghim") : L("Ghim"));
        pin_->setSymbol(item->pinned ? QStringLiteral("pin.slash") : QStringLiteral("pin"));
    }
    fitButtons();
    updateMargins();
    update();
}

void ToastContent::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitButtons();
}

void ToastContent::fitButtons()
{
    // The title line is read first: where long button titles ("Übersetzen", "Anheften")
    // leave it too little room, the buttons show only their symbols. A title still too
    // long is cut short, and the toast's tooltip holds it whole.
    const auto& item = model_.toastItem();
    const QList<TextButton*> buttons{translate_, pin_, delete_};
    if (!item || isMessage(*item)) {
        setToolTip({});
        return;
    }
    const auto roomLeft = [&] {
        qreal room = rowRect().width() - kBadgeSize - 4;
        for (TextButton* button : buttons) {
            if (!button->isHidden())
                room -= button->sizeHint().width() + kSpacing;
        }
        return room - kSpacing;
    };
    const qreal title = QFontMetricsF(clipTitleFont()).horizontalAdvance(copiedTitle(*item));
    for (TextButton* button : buttons)
        button->setCompact(false);
    if (roomLeft() < title) {
        for (TextButton* button : buttons)
            button->setCompact(true);
    }
    setToolTip(roomLeft() < title ? copiedTitle(*item) : QString());
}

void ToastContent::updateMargins()
{
    const auto& item = model_.toastItem();
    const int pad = int(item && isMessage(*item) ? kMessagePad : kClipPad);
    const int top = qRound(model_.notchSize().height());
    row_->setContentsMargins(pad, top, pad, kBelowRow);
    update();
}

QRectF ToastContent::rowRect() const
{
    const auto& item = model_.toastItem();
    const qreal pad = item && isMessage(*item) ? kMessagePad : kClipPad;
    return {pad, model_.notchSize().height(), width() - 2 * pad, qreal(kRowHeight)};
}

void ToastContent::translateItem()
{
    const auto item = model_.toastItem();
    if (!item)
        return;
    model_.setTab(NotchTab::translate);
    model_.translateVM()->setText(translationSource(*item));
    model_.expand(NotchTab::translate);
}

void ToastContent::togglePin()
{
    auto item = model_.toastItem();
    if (!item)
        return;
    store_.togglePin(item->id);
    // The toast stays and shows the new state at once.
    if (model_.toastItem()) {
        item->pinned = !item->pinned;
        model_.setToastItem(item);
    }
}

void ToastContent::deleteItem()
{
    const auto item = model_.toastItem();
    if (!item)
        return;
    store_.remove(*item);
    model_.collapse();
}

#include "translate/TranslatePopupView.h"

#include "core/TextLookup.h"
#include "platform/PanelWindowHints.h"
#include "translate/FooterButton.h"
#include "translate/PopupState.h"
#include "translate/TranslateViewKit.h"
#include "translate/TranslateViewModel.h"
#include "translate/Translator.h"
#include "ui/SymbolButton.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/VisualEffect.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDesktopServices>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QtMath>

using TranslateViewKit::Tone;

namespace
{

constexpr qreal kShadowOpacity = 0.25;
constexpr qreal kShadowRadius = 16;
constexpr qreal kShadowOffsetY = 6;
constexpr int kShadowSteps = 8;
constexpr qreal kBorderOpacity = 0.12;
constexpr qreal kFooterOpacity = 0.04;
constexpr qreal kLogoSize = 12;

} // namespace

TranslatePopupView::Services TranslatePopupView::Services::shared()
{
    return {TranslateResultView::Services::shared(), PanelWindowHints::shared(),
        [](const QUrl& url) { QDesktopServices::openUrl(url); }};
}

TranslatePopupView::TranslatePopupView(
    TranslateViewModel& vm, PopupState& state, Services services, QWidget* parent)
    : QWidget(parent)
    , vm_(vm)
    , state_(state)
    , s_(std::move(services))
{
    setAttribute(Qt::WA_TranslucentBackground);

    card_ = new VisualEffect(
        VisualEffect::Material::popover, VisualEffect::Blending::behindWindow, s_.hints, this);
    auto* rows = new QVBoxLayout(card_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);

    header_ = buildHeader();
    rows->addWidget(header_);

    scroll_ = new QScrollArea(card_);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    scroll_->viewport()->setAutoFillBackground(false);
    content_ = new QWidget;
    auto* padded = new QVBoxLayout(content_);
    padded->setContentsMargins(14, 4, 14, 12);
    padded->setSpacing(0);
    result_ = new TranslateResultView(vm_, true, false, s_.result, content_);
    padded->addWidget(result_);
    padded->addStretch(1);
    scroll_->setWidget(content_);
    content_->setAutoFillBackground(false);
    rows->addWidget(scroll_);

    footer_ = buildFooter();
    rows->addWidget(footer_);

    // The border is drawn over the content, inside the card's edge.
    border_ = new QWidget(this);
    border_->setAttribute(Qt::WA_TransparentForMouseEvents);
    border_->installEventFilter(this);

    content_->installEventFilter(this);
    result_->installEventFilter(this);
    for (auto signal : {&TranslateViewModel::textChanged, &TranslateViewModel::resultChanged,
             &TranslateViewModel::loadingChanged, &TranslateViewModel::errorChanged,
             &TranslateViewModel::needsPermissionChanged,
             &TranslateViewModel::expandedSourceChanged, &TranslateViewModel::targetChanged}) {
        connect(&vm_, signal, this, &TranslatePopupView::scheduleMeasure);
    }
    // A new translation is read from its beginning.
    connect(&vm_, &TranslateViewModel::loadingChanged, this, [this] {
        if (vm_.loading())
            scroll_->verticalScrollBar()->setValue(0);
    });
    connect(&state_, &PopupState::pinnedChanged, this, &TranslatePopupView::updatePin);
    updatePin();
    scheduleMeasure();
}

QWidget* TranslatePopupView::buildHeader()
{
    auto* header = new QWidget(card_);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(10, 8, 10, 2);
    row->setSpacing(6);

    logo_ = new QWidget(header);
    logo_->setFixedSize(qCeil(kLogoSize + 4), qCeil(kLogoSize + 4));
    logo_->installEventFilter(this);
    row->addWidget(logo_);
    // The product name is the same in every language.
    QLabel* name = TranslateViewKit::textLabel(
        QStringLiteral("Velmoratix"), 11.5, QFont::Bold, Tone::secondary, header);
    row->addWidget(name);
    row->addStretch(1);

    pin_ = TranslateViewKit::symbolButton(
        QStringLiteral("pin"), L("Ghim cửa sổ (không tự đóng)"), 11);
    connect(pin_, &QAbstractButton::clicked, this, [this] { state_.setPinned(!state_.pinned()); });
    row->addWidget(pin_);
    close_ = TranslateViewKit::symbolButton(QStringLiteral("xmark"), L("Đóng (Esc)"), 11);
    connect(close_, &QAbstractButton::clicked, this, &TranslatePopupView::closeClicked);
    row->addWidget(close_);
    TranslateViewKit::applyTones(header);
    return header;
}

QWidget* TranslatePopupView::buildFooter()
{
    auto* footer = new QWidget(card_);
    footer->installEventFilter(this);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(2);

    MainQueue& queue = s_.result.queue;
    notes_ = new FooterButton(QStringLiteral("note.text.badge.plus"), L("Ghi chú"), queue, footer);
    connect(notes_, &QAbstractButton::clicked, &vm_, &TranslateViewModel::saveToNotes);
    notch_ = new FooterButton(
        QStringLiteral("rectangle.topthird.inset.filled"), L("Bảng đầu màn hình"), queue, footer);
    connect(notch_, &QAbstractButton::clicked, this, &TranslatePopupView::notchClicked);
    web_ = new FooterButton(QStringLiteral("globe"), L("Google"), queue, footer);
    connect(web_, &QAbstractButton::clicked, this, &TranslatePopupView::openWebPage);
    row->addWidget(notes_);
    row->addWidget(notch_);
    row->addWidget(web_);
    row->addStretch(1);
    row->addWidget(
        TranslateViewKit::textLabel(L("Esc để đóng"), 10, QFont::Normal, Tone::tertiary, footer));
    TranslateViewKit::applyTones(footer);
    return footer;
}

void TranslatePopupView::openWebPage()
{
    // The page for the text and target shown now, the menu's choice included. The card
    // stays open.
    if (const auto url = Translator::webTranslateURL(vm_.text(), vm_.target()); url && s_.openUrl)
        s_.openUrl(*url);
}

void TranslatePopupView::updatePin()
{
    const bool pinned = state_.pinned();
    pin_->setSymbol(pinned ? QStringLiteral("pin.fill") : QStringLiteral("pin"));
    pin_->setActive(pinned);
}

void TranslatePopupView::scheduleMeasure()
{
    if (measurePending_)
        return;
    measurePending_ = true;
    QTimer::singleShot(0, this, [this] {
        if (measurePending_)
            measure();
    });
}

void TranslatePopupView::measure()
{
    measurePending_ = false;
    int height = content_->heightForWidth(qRound(kCardWidth));
    if (height < 0)
        height = content_->sizeHint().height();
    contentHeight_ = height;

    scroll_->setVerticalScrollBarPolicy(
        scrollIndicatorsShown() ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    scroll_->setFixedHeight(scrollHeight());
    const qreal cardHeight
        = header_->sizeHint().height() + scrollHeight() + footer_->sizeHint().height();
    const QRectF card(kMargin, kMargin, kCardWidth, cardHeight);
    card_->setGeometry(card.toRect());
    border_->setGeometry(card.toRect());
    border_->raise();
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(0, 0, card.width(), card.height()), kCornerRadius, kCornerRadius);
    card_->setMask(QRegion(rounded.toFillPolygon().toPolygon()));
    update();

    const QSizeF size(kCardWidth + 2 * kMargin, cardHeight + 2 * kMargin);
    if (size == reported_)
        return;
    reported_ = size;
    emit sizeNeeded(size);
}

int TranslatePopupView::scrollHeight() const
{
    return qRound(std::min(kMaxScroll, std::max(kMinScroll, contentHeight_)));
}

bool TranslatePopupView::scrollIndicatorsShown() const
{
    return contentHeight_ > kMaxScroll;
}

QRectF TranslatePopupView::cardRect() const
{
    return QRectF(card_->geometry());
}

QPainterPath TranslatePopupView::cardPath() const
{
    QPainterPath path;
    path.addRoundedRect(cardRect(), kCornerRadius, kCornerRadius);
    return path;
}

bool TranslatePopupView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest && (watched == content_ || watched == result_))
        scheduleMeasure();
    if (event->type() == QEvent::Paint) {
        if (watched == logo_) {
            paintLogo(logo_);
            return true;
        }
        if (watched == border_) {
            paintBorder(border_);
            return true;
        }
        if (watched == footer_) {
            QPainter painter(footer_);
            painter.fillRect(footer_->rect(), TranslateViewKit::primary(palette(), kFooterOpacity));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TranslatePopupView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The desktop turned light or dark: the header and footer follow, as the result does.
    if (event->type() == QEvent::PaletteChange && header_ && footer_) {
        TranslateViewKit::applyTones(header_, palette());
        TranslateViewKit::applyTones(footer_, palette());
    }
}

void TranslatePopupView::paintLogo(QWidget* logo)
{
    const auto glyph = Symbols::glyph(QStringLiteral("character.bubble.fill"));
    if (!glyph || !Symbols::fontAvailable())
        return;
    QPainter painter(logo);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(logo->rect());
    QLinearGradient ink(box.topLeft(), box.bottomRight());
    ink.setColorAt(0, QColor(255, 45, 85)); // the system pink
    ink.setColorAt(1, Theme::orange());
    painter.setFont(Symbols::font(kLogoSize));
    painter.setPen(QPen(QBrush(ink), 1));
    painter.drawText(box, Qt::AlignCenter, QString::fromUcs4(&glyph->codePoint, 1));
}

void TranslatePopupView::paintBorder(QWidget* overlay)
{
    QPainter painter(overlay);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(TranslateViewKit::primary(palette(), kBorderOpacity), 1));
    painter.setBrush(Qt::NoBrush);
    // Drawn inside the edge: half a pixel in from it.
    painter.drawRoundedRect(QRectF(overlay->rect()).adjusted(0.5, 0.5, -0.5, -0.5),
        kCornerRadius - 0.5, kCornerRadius - 0.5);
}

void TranslatePopupView::paintEvent(QPaintEvent*)
{
    // Without a compositor the panel is cut to the card, and a shadow would show black.
    if (!s_.hints.hasCompositor())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // A soft shadow from rounded rectangles growing ever fainter.
    const QRectF card = cardRect().translated(0, kShadowOffsetY);
    for (int i = kShadowSteps; i >= 1; --i) {
        const qreal spread = kShadowRadius * i / kShadowSteps;
        painter.setBrush(Theme::black(kShadowOpacity / kShadowSteps));
        painter.drawRoundedRect(card.adjusted(-spread, -spread, spread, spread),
            kCornerRadius + spread, kCornerRadius + spread);
    }
}

void TranslatePopupView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    pressAt_ = event->globalPosition().toPoint();
    panelAtPress_ = window()->pos();
    dragging_ = false;
    event->accept();
}

void TranslatePopupView::mouseMoveEvent(QMouseEvent* event)
{
    if (!pressAt_ || !(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QPoint moved = event->globalPosition().toPoint() - *pressAt_;
    // A click that wobbles a pixel is not a drag.
    if (!dragging_ && moved.manhattanLength() < QApplication::startDragDistance())
        return;
    dragging_ = true;
    window()->move(panelAtPress_ + moved);
    emit dragged();
}

void TranslatePopupView::mouseReleaseEvent(QMouseEvent* event)
{
    pressAt_.reset();
    dragging_ = false;
    QWidget::mouseReleaseEvent(event);
}

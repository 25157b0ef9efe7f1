#include "app/OnboardingView.h"

#include "app/FormLabels.h"
#include "app/SettingsView.h"
#include "app/SymbolLabel.h"
#include "core/KeyGlyphs.h"
#include "core/TextLookup.h"
#include "platform/Accessibility.h"
#include "ui/TextLayout.h"
#include "ui/Theme.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

namespace
{

constexpr int kLogoSide = 84;

// The program's mark: the translate symbol in white on a rounded square that runs from
// pink to orange.
QPixmap logo(qreal devicePixelRatio)
{
    QPixmap image(QSize(kLogoSide, kLogoSide) * devicePixelRatio);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath square;
    square.addRoundedRect(QRectF(0, 0, kLogoSide, kLogoSide), 22, 22);
    painter.fillPath(square, Theme::markGradient(QPointF(0, 0), QPointF(kLogoSide, kLogoSide)));
    painter.drawPixmap(QRect(17, 17, 50, 50),
        SymbolLabel::pixmap(
            QStringLiteral("character.bubble.fill"), 50, Qt::white, devicePixelRatio));
    return image;
}

QWidget* featureRow(const QString& symbol, const QString& text)
{
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    line->addWidget(
        new SymbolLabel(symbol, 18, row->palette().color(QPalette::Highlight)), 0, Qt::AlignTop);
    // Long translations wrap; nothing is cut.
    line->addWidget(FormLabels::text(text), 1);
    return row;
}

} // namespace

OnboardingView::OnboardingView(Accessibility& accessibility, QWidget* parent)
    : QWidget(parent)
    , accessibility_(accessibility)
{
    if (!parent) {
        setWindowFlags(
            Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        // The height follows the content, at least the window's first height: a language
        // with longer texts makes the window taller rather than squeezing its lines.
        setFixedWidth(kWidth);
        // The window list and the task switcher name the window by its title.
        setWindowTitle(L("Chào mừng đến Velmoratix"));
    }
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(18);
    layout->setContentsMargins(28, 28, 28, 28);

    auto* mark = new QLabel;
    mark->setPixmap(logo(devicePixelRatioF()));
    auto* shadow = new QGraphicsDropShadowEffect(mark);
    QColor glow = Theme::orange();
    glow.setAlpha(102);
    shadow->setColor(glow);
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 6);
    mark->setGraphicsEffect(shadow);
    layout->addWidget(mark, 0, Qt::AlignHCenter);

    auto* greeting = new QVBoxLayout;
    greeting->setSpacing(6);
    auto* welcome = new QLabel(L("Chào mừng đến Velmoratix"));
    welcome->setTextFormat(Qt::PlainText);
    QFont big = welcome->font();
    big.setPixelSize(22);
    big.setBold(true);
    welcome->setFont(big);
    greeting->addWidget(welcome, 0, Qt::AlignHCenter);
    QLabel* intro = FormLabels::text(
        L("Bôi đen ở bất kỳ đâu để dịch. Mọi thứ bạn copy nằm gọn trên bảng ở đầu màn hình."));
    intro->setAlignment(Qt::AlignHCenter);
    intro->setForegroundRole(QPalette::PlaceholderText);
    // Wrapped at the narrowest width that keeps its number of lines, so that its lines
    // are even and none ends with a word or two alone.
    QTextOption wrap;
    wrap.setWrapMode(QTextOption::WordWrap);
    const int column
        = kWidth - layout->contentsMargins().left() - layout->contentsMargins().right();
    intro->setFixedWidth(TextLayout::balancedWidth(intro->text(), intro->font(), column, wrap) + 1);
    greeting->addWidget(intro, 0, Qt::AlignHCenter);
    layout->addLayout(greeting);

    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("features"));
    card->setStyleSheet(
        QStringLiteral("#features { background: rgba(128, 128, 128, 13); border-radius: 12px; }"));
    auto* features = new QVBoxLayout(card);
    features->setContentsMargins(16, 16, 16, 16);
    features->setSpacing(12);
    // The default combos in these texts become the user's own.
    features->addWidget(featureRow(QStringLiteral("text.cursor"),
        displayText(
            L("Bôi đen chữ trong mọi app (ChatGPT, Chrome, Slack, PDF…) → bấm phím ⇧ Shift, "
              "bấm nút dịch hoặc nhấn ⌥D"),
            CommandKey::super)));
    features->addWidget(featureRow(QStringLiteral("doc.on.clipboard"),
        displayText(
            L("Rê chuột lên bảng đầu màn hình hoặc nhấn ⇧⌘V để xem lịch sử copy, bấm để dán"),
            CommandKey::super)));
    features->addWidget(featureRow(QStringLiteral("note.text"),
        L("Ghi chú nhanh, ghim mục quan trọng, chuyển đổi văn bản bằng chuột phải")));
    layout->addWidget(card);

    auto* step = new QHBoxLayout;
    step->setSpacing(12);
    stepMark_ = new SymbolLabel(QStringLiteral("hand.raised.fill"), 22, Theme::orange());
    step->addWidget(stepMark_);
    auto* stepTexts = new QVBoxLayout;
    stepTexts->setSpacing(2);
    stepTitle_ = FormLabels::title();
    stepTitle_->setObjectName(QStringLiteral("stepTitle"));
    stepTexts->addWidget(stepTitle_);
    stepLine_ = FormLabels::caption({});
    stepTexts->addWidget(stepLine_);
    step->addLayout(stepTexts, 1);
    openSettings_ = new QPushButton(L("Bật Trợ năng (AT-SPI)"));
    openSettings_->setObjectName(QStringLiteral("openSettings"));
    connect(openSettings_, &QPushButton::clicked, this,
        [this] { SettingsView::openAccessibilitySettings(accessibility_); });
    step->addWidget(openSettings_);
    layout->addLayout(step);

    finish_ = new QPushButton;
    finish_->setObjectName(QStringLiteral("finish"));
    finish_->setMinimumHeight(36);
    finish_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Never disabled: the user may leave before granting anything.
    connect(finish_, &QPushButton::clicked, this, &OnboardingView::finished);
    layout->addWidget(finish_);
    layout->addStretch();

    trusted_ = accessibility_.isTrusted();
    refresh();
    // The switch announces its changes; nothing runs while it stays as it is.
    connect(&accessibility_, &Accessibility::trustChanged, this, &OnboardingView::refresh);
}

void OnboardingView::refresh()
{
    trusted_ = accessibility_.isTrusted();
    stepMark_->setSymbol(
        trusted_ ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("hand.raised.fill"),
        trusted_ ? Theme::green() : Theme::orange());
    TextLayout::setWrappedText(
        stepTitle_, trusted_ ? L("Đã cấp quyền Trợ năng") : L("Bước 1: Bật Trợ năng"));
    TextLayout::setWrappedText(stepLine_,
        trusted_ ? L("Sẵn sàng! Thử bôi đen một đoạn chữ bất kỳ.")
                 : L("Velmoratix đọc chữ bôi đen qua Trợ năng của máy (AT-SPI). Chương "
                     "trình đã mở từ trước khi bật cần mở lại."));
    openSettings_->setVisible(!trusted_);
    finish_->setText(trusted_ ? L("Bắt đầu dùng") : L("Để sau"));
    // The accent tint once ready, grey before.
    finish_->setDefault(trusted_);
    QPalette tint = palette();
    if (trusted_) {
        tint.setColor(QPalette::Button, tint.color(QPalette::Highlight));
        tint.setColor(QPalette::ButtonText, tint.color(QPalette::HighlightedText));
    }
    finish_->setPalette(tint);
    if (isWindow())
        setFixedHeight(std::max(kHeight, layout()->totalHeightForWidth(kWidth)));
}

void OnboardingView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && isWindow() && windowHandle())
        windowHandle()->startSystemMove();
    QWidget::mousePressEvent(event);
}

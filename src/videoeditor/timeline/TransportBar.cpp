#include "videoeditor/timeline/TransportBar.h"

#include "core/TextLookup.h"
#include "ui/PaintedButton.h"
#include "ui/PlayPauseButton.h"
#include "ui/PopupMenu.h"
#include "ui/SymbolButton.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "video/TimeTexts.h"
#include "video/VideoDoc.h"
#include "videoeditor/VideoEditorSession.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <cmath>

namespace
{

namespace P = Theme;

constexpr int kBarHeight = 48;
constexpr qreal kIconSize = 26;

// The zoom factor as a whole percentage, truncated: 3.375 reads 337%.
class ZoomPercent final : public PaintedButton
{
public:
    explicit ZoomPercent(QWidget* parent)
        : PaintedButton(parent)
    {
        setFixedSize(48, 24);
    }

protected:
    void paintButton(QPainter& p) override
    {
        fillRounded(p, 6, P::Editor::fill());
        p.setFont(P::font(11, QFont::DemiBold, true));
        p.setPen(P::textDim());
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

// A borderless button that shows the whole-video speed and opens the menu of speeds.
class SpeedButton final : public QToolButton
{
public:
    explicit SpeedButton(QWidget* parent)
        : QToolButton(parent)
    {
        setPopupMode(QToolButton::InstantPopup);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
    }

    QColor tint() const { return rate_ != 1 ? P::systemOrange() : P::textDim(); }
    void setRate(double rate)
    {
        if (rate == rate_ && !text().isEmpty())
            return;
        rate_ = rate;
        setText(formatRate(rate));
        setFixedSize(sizeHint());
        update();
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF fm(P::font(11.5, QFont::DemiBold, true));
        return QSize(int(std::ceil(8 + 12 + 4 + fm.horizontalAdvance(text()) + 4 + 9 + 8)), 26);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(P::Editor::fill());
        p.drawRoundedRect(QRectF(rect()), 7, 7);
        const QColor c = tint();
        qreal x = 8;
        Symbols::draw(p, QRectF(x, 0, 12, height()), QStringLiteral("timer"), 12, c);
        x += 16;
        const QFont font = P::font(11.5, QFont::DemiBold, true);
        const qreal w = QFontMetricsF(font).horizontalAdvance(text());
        p.setFont(font);
        p.setPen(c);
        p.drawText(QRectF(x, 0, w + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        Symbols::draw(p, QRectF(x + w + 4, 0, 9, height()), QStringLiteral("chevron.down"), 10, c);
    }

private:
    double rate_ = 1;
};

QLabel* timeLabel(QWidget* parent, QFont::Weight weight, Qt::Alignment align)
{
    auto* label = new QLabel(parent);
    label->setFont(P::font(12, weight, true));
    label->setFixedWidth(62);
    label->setAlignment(align | Qt::AlignVCenter);
    label->setTextFormat(Qt::PlainText);
    return label;
}

void setTextColor(QLabel* label, const QColor& color)
{
    QPalette pal = label->palette();
    if (pal.color(QPalette::WindowText) == color)
        return;
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
}

QWidget* separator(QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setFixedSize(9, 16);
    auto* line = new QWidget(box);
    line->setGeometry(4, 0, 1, 16);
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, P::line());
    line->setPalette(pal);
    return box;
}

} // namespace

TransportBar::TransportBar(VideoEditorSession& session, QWidget* parent)
    : QWidget(parent)
    , doc_(session.doc())
    , session_(session)
{
    setFixedHeight(kBarHeight);
    auto icon = [this](const char* symbol, const QString& help,
                    std::optional<QColor> tint = std::nullopt) {
        return new SymbolButton(
            QString::fromLatin1(symbol), help, SymbolButton::editor(kIconSize, tint), this);
    };

    zoomOut_ = icon("minus.magnifyingglass", L("Thu nhỏ timeline"));
    zoomPercent_ = new ZoomPercent(this);
    zoomPercent_->setToolTip(L("Về 100%"));
    zoomIn_ = icon("plus.magnifyingglass", L("Phóng to timeline"));
    current_ = timeLabel(this, QFont::DemiBold, Qt::AlignRight);
    setTextColor(current_, P::text());
    toStart_ = icon("backward.end.fill", L("Về đầu (Home)"));
    back_ = icon("gobackward.5", L("Lùi 5 giây"));
    play_ = new PlayPauseButton(PlayPauseButton::large(), this);
    play_->setToolTip(L("Phát / dừng (Space)"));
    forward_ = icon("goforward.5", L("Tiến 5 giây"));
    toEnd_ = icon("forward.end.fill", L("Về cuối (End)"));
    length_ = timeLabel(this, QFont::Medium, Qt::AlignLeft);
    length_->setToolTip(L("Thời lượng sau khi sửa"));
    trimBefore_ = icon(
        "arrow.right.to.line", L("Cắt bỏ phần trước vị trí đang xem (I)"), P::Editor::yellow());
    trimAfter_
        = icon("arrow.left.to.line", L("Cắt bỏ phần sau vị trí đang xem (O)"), P::Editor::yellow());
    mute_ = icon("speaker.wave.2.fill", L("Bật / tắt tiếng video"));
    auto* speed = new SpeedButton(this);
    speed_ = speed;
    speed_->setToolTip(
        L("Tốc độ cả video (%@ – %@), tiếng giữ đúng cao độ", formatRate(0.25), formatRate(4)));
    speedMenu_ = new QMenu(speed_);
    speed_->setMenu(speedMenu_);

    // Three groups laid over each other, so that a narrow window overlaps them instead
    // of pushing the middle off centre.
    auto* left = new QHBoxLayout;
    left->setSpacing(6);
    left->addWidget(zoomOut_);
    left->addWidget(zoomPercent_);
    left->addWidget(zoomIn_);
    left->addStretch();

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(2);
    buttons->addWidget(toStart_);
    buttons->addWidget(back_);
    buttons->addSpacing(4);
    buttons->addWidget(play_);
    buttons->addSpacing(4);
    buttons->addWidget(forward_);
    buttons->addWidget(toEnd_);
    auto* middle = new QHBoxLayout;
    middle->setSpacing(10);
    middle->addStretch();
    middle->addWidget(current_);
    middle->addLayout(buttons);
    middle->addWidget(length_);
    middle->addStretch();

    auto* right = new QHBoxLayout;
    right->setSpacing(4);
    right->addStretch();
    right->addWidget(trimBefore_);
    right->addWidget(trimAfter_);
    right->addWidget(separator(this));
    right->addWidget(mute_);
    right->addWidget(speed_);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(14, 0, 14, 0);
    grid->addLayout(left, 0, 0);
    grid->addLayout(middle, 0, 0);
    grid->addLayout(right, 0, 0);

    connect(zoomOut_, &SymbolButton::clicked, this,
        [this] { session_.setTimelineZoom(std::max(session_.timelineZoom() / kZoomStep, 1.0)); });
    connect(zoomIn_, &SymbolButton::clicked, this,
        [this] { session_.setTimelineZoom(std::min(session_.timelineZoom() * kZoomStep, 8.0)); });
    connect(static_cast<PaintedButton*>(zoomPercent_), &PaintedButton::clicked, this,
        [this] { session_.setTimelineZoom(1); });
    connect(toStart_, &SymbolButton::clicked, this, [this] {
        doc_.pause();
        doc_.seek(doc_.start());
    });
    connect(back_, &SymbolButton::clicked, this, [this] {
        doc_.pause();
        doc_.seek(doc_.current() - 5);
    });
    connect(play_, &PaintedButton::clicked, this, [this] { doc_.togglePlay(); });
    connect(forward_, &SymbolButton::clicked, this, [this] {
        doc_.pause();
        doc_.seek(doc_.current() + 5);
    });
    connect(toEnd_, &SymbolButton::clicked, this, [this] {
        doc_.pause();
        doc_.seek(doc_.end());
    });
    connect(trimBefore_, &SymbolButton::clicked, this, [this] { doc_.setStartHere(); });
    connect(trimAfter_, &SymbolButton::clicked, this, [this] { doc_.setEndHere(); });
    connect(mute_, &SymbolButton::clicked, this, [this] { doc_.setMuted(!doc_.muted()); });
    // The check mark is part of each text, set by refresh().
    QList<PopupItem> rates;
    for (double rate : kRates)
        rates.append(PopupItem{
            formatRate(rate), false, false, false, [this, rate] { doc_.setGlobalRate(rate); }});
    PopupMenu::fill(*speedMenu_, rates);
    connect(&doc_, &VideoDoc::changed, this, &TransportBar::refresh);
    connect(&session_, &VideoEditorSession::changed, this, &TransportBar::refresh);
    refresh();
}

void TransportBar::refresh()
{
    const double zoom = session_.timelineZoom();
    zoomOut_->setDimmed(zoom <= 1);
    zoomIn_->setDimmed(zoom >= 8);
    static_cast<PaintedButton*>(zoomPercent_)
        ->setText(QString::number(int(std::trunc(zoom * 100))) + QLatin1Char('%'));
    current_->setText(formatTimeTenths(doc_.current()));
    play_->setPlaying(doc_.playing());
    const double output = doc_.map().outputDuration();
    length_->setText(formatTimeTenths(output));
    // The tolerance keeps an edit of exactly 0.05 s, which binary fractions make a hair
    // longer, from counting as a change of length.
    const bool changed = std::abs(output - doc_.duration()) > 0.05 + 1e-9;
    setTextColor(length_, changed ? P::Editor::yellow() : P::textDim());
    mute_->setSymbol(doc_.muted() ? QStringLiteral("speaker.slash.fill")
                                  : QStringLiteral("speaker.wave.2.fill"));
    mute_->setActive(doc_.muted());
    mute_->setDimmed(!doc_.hasAudio());
    static_cast<SpeedButton*>(speed_)->setRate(doc_.globalRate());
    const auto actions = speedMenu_->actions();
    for (int i = 0; i < actions.size(); ++i) {
        const double rate = kRates[i];
        // Plain texts: a check mark or three spaces keep the values in one column.
        const QString mark
            = rate == doc_.globalRate() ? QStringLiteral("✓ ") : QStringLiteral("   ");
        actions[i]->setText(mark + formatRate(rate));
    }
}

QColor TransportBar::speedColor() const
{
    return static_cast<SpeedButton*>(speed_)->tint();
}

void TransportBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), P::Editor::panel());
    p.fillRect(QRectF(0, 0, width(), 1), P::line());
    p.fillRect(QRectF(0, height() - 1, width(), 1), P::line());
}

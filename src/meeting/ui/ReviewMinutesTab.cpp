#include "meeting/ui/ReviewMinutesTab.h"

#include "core/TextCharacters.h"
#include "core/TextLookup.h"
#include "meeting/ui/MeetingReviewView.h"
#include "translate/BusySpinner.h"
#include "ui/TextButton.h"
#include "ui/Theme.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace
{
QLabel* plainLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Minutes and model messages come from outside: never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// A text of the program's, wrapped between words only ("言語モデル" stays on one line).
QLabel* textLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    return plainLabel(TextCharacters::keepWordsWhole(text), font, color, parent);
}

// A text from the minutes, as it came: what is copied from it is what the model wrote.
QLabel* selectableLabel(const QString& text, const QFont& font, QWidget* parent)
{
    QLabel* label = plainLabel(text, font, Theme::text(), parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// A text button on a rounded fill: the dark title on the light fill invites, the light
// title on the faint fill offers the way round.
// The minutes' filled buttons: 13-point semibold on a rounded fill, faded while unavailable.
TextButton::Look filled(const QColor& fill, const QColor& ink, int height, qreal padding)
{
    TextButton::Look look;
    look.font = Theme::font(13, QFont::DemiBold);
    look.ink = ink;
    look.fill = fill;
    look.radius = 9;
    look.height = height;
    look.padX = padding;
    look.disabledOpacity = 0.4;
    look.widthPolicy = QSizePolicy::Minimum;
    return look;
}

// The marker before an entry: an empty check box for an action item, a dot otherwise.
class ItemMarker : public QWidget
{
public:
    ItemMarker(bool checkbox, int firstLineHeight, int ascent, QWidget* parent)
        : QWidget(parent)
        , checkbox_(checkbox)
        , ascent_(ascent)
    {
        setFixedSize(12, firstLineHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (checkbox_) {
            // Its bottom edge 1 pt below the first line's baseline.
            p.setPen(QPen(Theme::textDim(), 1.2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(0.6, ascent_ + 1 - 12 + 0.6, 10.8, 10.8), 3.5, 3.5);
        } else {
            // Its bottom edge 4 pt above the baseline.
            p.setPen(Qt::NoPen);
            p.setBrush(Theme::textFaint());
            p.drawEllipse(QRectF(4, ascent_ - 4 - 4, 4, 4));
        }
    }

private:
    bool checkbox_;
    int ascent_;
};
} // namespace

ReviewMinutesTab::ReviewMinutesTab(
    MeetingReviewView& review, MeetingSummarizer* summarizer, QWidget* parent)
    : QWidget(parent)
    , review_(review)
    , summarizer_(summarizer)
{
    outer_ = new QVBoxLayout(this);
    outer_->setContentsMargins(20, 18, 20, 18);
    outer_->setSpacing(0);
    connect(&review_, &MeetingReviewView::meetingChanged, this, &ReviewMinutesTab::rebuild);
    if (summarizer_)
        connect(
            summarizer_, &MeetingSummarizer::availabilityChanged, this, &ReviewMinutesTab::rebuild);
    rebuild();
}

ReviewMinutesTab::~ReviewMinutesTab()
{
    // With the review gone the minutes have nowhere to land: stop the model's work.
    if (run_ && summarizer_)
        summarizer_->cancel(*run_);
}

void ReviewMinutesTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Asked afresh each time the invitation comes into view: the model's server may have
    // been started or stopped since, and an old answer is checked again.
    const auto& meeting = review_.meeting();
    if (!meeting || !meeting->summary)
        rebuild();
}

MinutesAvailability ReviewMinutesTab::availability() const
{
    if (!summarizer_)
        return {MinutesAvailability::State::notConfigured, {}};
    return summarizer_->availability();
}

void ReviewMinutesTab::rebuild()
{
    // The old content goes later: this may run inside one of its buttons' clicks.
    if (content_) {
        content_->hide();
        content_->deleteLater();
    }
    create_ = rewrite_ = copy_ = copyPrompt_ = nullptr;
    progressLabel_ = errorLabel_ = reason_ = nullptr;
    sections_.clear();

    content_ = new QWidget(this);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(22);

    const auto& meeting = review_.meeting();
    if (meeting && meeting->summary)
        buildSummary(column, *meeting->summary);
    else
        buildPlaceholder(column);

    if (run_) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(new BusySpinner(content_), 0, Qt::AlignVCenter);
        progressLabel_ = textLabel(progress_, Theme::font(13), Theme::textDim(), content_);
        row->addWidget(progressLabel_, 1, Qt::AlignVCenter);
        column->addLayout(row);
    }
    if (error_) {
        errorLabel_ = textLabel(*error_, Theme::font(12), Theme::Meeting::amber(), content_);
        column->addWidget(errorLabel_);
    }
    column->addStretch(1);
    outer_->addWidget(content_);
    content_->show();
}

void ReviewMinutesTab::buildSummary(QVBoxLayout* column, const MeetingSummary& summary)
{
    column->addWidget(selectableLabel(summary.overview, Theme::font(15), content_));
    // Action items first: they are what people come back for.
    if (!summary.actionItems.isEmpty())
        addSection(column, L("Việc cần làm"), summary.actionItems, true);
    if (!summary.decisions.isEmpty())
        addSection(column, L("Quyết định"), summary.decisions, false);
    if (!summary.keyPoints.isEmpty())
        addSection(column, L("Ý chính"), summary.keyPoints, false);

    auto* footer = new QHBoxLayout;
    footer->setSpacing(14);
    const QFont font = Theme::font(12, QFont::Medium);
    rewrite_
        = new TextButton(L("Viết lại"), TextButton::plainText(font, Theme::textDim()), content_);
    rewrite_->setEnabled(!run_);
    connect(rewrite_, &QAbstractButton::clicked, this, &ReviewMinutesTab::summarize);
    footer->addWidget(rewrite_);
    copy_ = new TextButton(L("Sao chép"), TextButton::plainText(font, Theme::textDim()), content_);
    connect(copy_, &QAbstractButton::clicked, &review_, &MeetingReviewView::copyMinutes);
    footer->addWidget(copy_);
    footer->addStretch(1);
    footer->addWidget(
        textLabel(L("Mô hình ngôn ngữ trên máy"), font, Theme::textFaint(), content_));
    column->addLayout(footer);
}

void ReviewMinutesTab::addSection(
    QVBoxLayout* column, const QString& title, const QStringList& items, bool checkboxes)
{
    sections_ << title;
    auto* section = new QVBoxLayout;
    section->setSpacing(9);
    section->addWidget(
        textLabel(title, Theme::font(12, QFont::DemiBold), Theme::textFaint(), content_));
    const QFont font = Theme::font(14);
    const QFontMetrics metrics(font);
    // One entry per element: equal texts are separate entries.
    for (const QString& item : items) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        row->addWidget(new ItemMarker(checkboxes, metrics.height(), metrics.ascent(), content_), 0,
            Qt::AlignTop);
        row->addWidget(selectableLabel(item, font, content_), 1);
        section->addLayout(row);
    }
    column->addLayout(section);
}

void ReviewMinutesTab::buildPlaceholder(QVBoxLayout* column)
{
    auto* block = new QVBoxLayout;
    block->setSpacing(10);
    block->addWidget(textLabel(
        L("Tóm tắt cuộc họp"), Theme::font(17, QFont::DemiBold), Theme::text(), content_));
    block->addWidget(textLabel(L("Tổng quan, quyết định và việc cần làm — viết bởi mô hình ngôn "
                                 "ngữ chạy trên máy của bạn; biên bản chỉ được gửi tới địa chỉ "
                                 "của mô hình đó."),
        Theme::font(13), Theme::textDim(), content_));

    const MinutesAvailability now = availability();
    const auto& meeting = review_.meeting();
    if (now.usable()) {
        block->addSpacing(6);
        create_
            = new TextButton(L("Tạo tóm tắt"), filled(Theme::text(), Qt::black, 34, 16), content_);
        create_->setEnabled(!run_ && meeting && !meeting->turns.isEmpty());
        connect(create_, &QAbstractButton::clicked, this, &ReviewMinutesTab::summarize);
        block->addWidget(create_, 0, Qt::AlignLeft);
    } else {
        reason_ = textLabel(now.message(), Theme::font(12), Theme::Meeting::amber(), content_);
        block->addWidget(reason_);
        // While the answer is on its way there is nothing to set up yet.
        if (now.state != MinutesAvailability::State::checking) {
            block->addWidget(textLabel(L("Để tạo tóm tắt, chạy trên máy này một máy chủ mô hình "
                                         "tương thích OpenAI (máy chủ của llama.cpp, Ollama, LM "
                                         "Studio…), ghi địa chỉ và tên mô hình vào mục [General] "
                                         "của %@ như dưới đây, rồi mở lại Velmoratix.",
                                           review_.hooks().settingsFile),
                Theme::font(12), Theme::textDim(), content_));
            QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
            fixed.setPixelSize(11);
            block->addWidget(
                selectableLabel(QStringLiteral("meeting.llmEndpoint=http://127.0.0.1:8080/v1\n"
                                               "meeting.llmModel=…"),
                    fixed, content_));
        }
        copyPrompt_ = new TextButton(L("Sao chép yêu cầu tóm tắt"),
            filled(Theme::white(0.1), Theme::text(), 32, 14), content_);
        connect(copyPrompt_, &QAbstractButton::clicked, this, &ReviewMinutesTab::copySummaryPrompt);
        block->addWidget(copyPrompt_, 0, Qt::AlignLeft);
    }
    column->addLayout(block);
}

void ReviewMinutesTab::summarize()
{
    const auto& meeting = review_.meeting();
    if (run_ || !meeting)
        return;
    error_.reset();
    progress_ = L("Đang đọc biên bản…");
    if (!summarizer_) {
        error_ = L("Không tạo được tóm tắt: %@",
            MinutesAvailability{MinutesAvailability::State::notConfigured, {}}.message());
        rebuild();
        return;
    }
    // Set before the call: a summariser may answer at once.
    run_ = 0;
    const auto id = summarizer_->summarize(
        *meeting, this,
        [this](const QString& text) {
            progress_ = text;
            if (progressLabel_)
                progressLabel_->setText(TextCharacters::keepWordsWhole(text));
        },
        [this](const MinutesOutcome& outcome) {
            run_.reset();
            if (const auto* summary = std::get_if<MeetingSummary>(&outcome)) {
                // Into the meeting as it is now, so edits made meanwhile stay.
                review_.setSummary(*summary);
            } else {
                error_ = L("Không tạo được tóm tắt: %@", std::get<MinutesError>(outcome).message());
            }
            rebuild();
        });
    if (run_)
        run_ = id;
    rebuild();
}

void ReviewMinutesTab::copySummaryPrompt()
{
    const auto& meeting = review_.meeting();
    if (!meeting)
        return;
    review_.hooks().copyText(MeetingMinutes::minutesPrompt(*meeting));
    review_.showFlash(L("Đã sao chép — dán vào ChatGPT, Claude… để tóm tắt"));
}

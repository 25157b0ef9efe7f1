#include "meeting/ui/MeetingListRow.h"

#include "core/TextLookup.h"
#include "ui/Theme.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>

namespace
{
constexpr int kPadX = 10;
constexpr int kPadY = 8;
constexpr qreal kCornerRadius = 8;

QLabel* makeLabel(QWidget* parent, qreal size, QFont::Weight weight, const QColor& color,
    bool monospacedDigits = false)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Theme::font(size, weight, monospacedDigits));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    // Drawn in that colour whatever the row sits on: a label's default text role follows
    // its parent's background role, and inside a button that is the button text.
    label->setForegroundRole(QPalette::WindowText);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}
} // namespace

MeetingListRow::MeetingListRow(const Meeting& meeting, QWidget* parent)
    : PaintedButton(parent)
    , fullTitle_(meeting.title.simplified())
    , fullPreview_(previewLine(meeting).simplified())
    , title_(makeLabel(this, 13, QFont::Medium, Theme::text()))
    , preview_(makeLabel(this, 12, QFont::Normal, Theme::textFaint()))
    , date_(makeLabel(this, 11, QFont::Normal, Theme::textDim()))
    , length_(makeLabel(this, 11, QFont::Normal, Theme::textFaint(), true))
{
    date_->setText(dateText(meeting.created));
    length_->setText(formatDuration(meeting.duration));
    date_->setAlignment(Qt::AlignRight);
    length_->setAlignment(Qt::AlignRight);
    // The two left lines give way to the date and the length, never the other way round.
    title_->setMinimumWidth(0);
    preview_->setMinimumWidth(0);
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    preview_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The lines get their widths when the row's layout first runs, after the row's own
    // resize: each is cut again whenever its width changes.
    title_->installEventFilter(this);
    preview_->installEventFilter(this);

    auto* left = new QVBoxLayout;
    left->setSpacing(3);
    left->addWidget(title_);
    left->addWidget(preview_);
    auto* right = new QVBoxLayout;
    right->setSpacing(3);
    right->addWidget(date_);
    right->addWidget(length_);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kPadX, kPadY, kPadX, kPadY);
    row->setSpacing(10);
    row->addLayout(left, 1);
    row->addSpacing(8);
    row->addLayout(right);
    elide();
}

QString MeetingListRow::previewLine(const Meeting& meeting)
{
    const QString preview = meeting.previewText();
    return preview.isEmpty() ? L("Không có lời nói nào") : preview;
}

QString MeetingListRow::dateText(const QDateTime& created, const QLocale& locale)
{
    // ICU's skeleton "d MMM j mm" picks the locale's own order, separators and 12- or
    // 24-hour clock for exactly these four fields.
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale(locale.name().toStdString().c_str());
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icuLocale, status));
    if (U_SUCCESS(status)) {
        const icu::UnicodeString pattern
            = generator->getBestPattern(icu::UnicodeString("dMMMjmm"), status);
        icu::SimpleDateFormat format(pattern, icuLocale, status);
        if (U_SUCCESS(status)) {
            icu::UnicodeString text;
            format.format(UDate(created.toMSecsSinceEpoch()), text);
            return QString::fromUtf16(
                reinterpret_cast<const char16_t*>(text.getBuffer()), text.length());
        }
    }
    return locale.toString(created.toLocalTime(), QStringLiteral("d MMM HH:mm"));
}

QSize MeetingListRow::sizeHint() const
{
    const QSize inner = layout()->sizeHint();
    return {inner.width(), inner.height()};
}

QSize MeetingListRow::minimumSizeHint() const
{
    return layout()->minimumSize();
}

void MeetingListRow::paintButton(QPainter& painter)
{
    if (hovered())
        fillRounded(painter, kCornerRadius, Theme::hover());
}

void MeetingListRow::resizeEvent(QResizeEvent* event)
{
    PaintedButton::resizeEvent(event);
    elide();
}

bool MeetingListRow::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == title_ || watched == preview_) && event->type() == QEvent::Resize)
        elide();
    return PaintedButton::eventFilter(watched, event);
}

void MeetingListRow::elide()
{
    // One line each, cut with an ellipsis where the row is too narrow.
    const auto fit = [](QLabel* label, const QString& text) {
        const int room = label->width() > 0 ? label->width() : QWIDGETSIZE_MAX;
        const QFontMetrics metrics(label->font());
        QString shown = metrics.elidedText(text, Qt::ElideRight, room);
        label->setText(shown);
        // The label measures a text by its drawn extent, which can reach a pixel or two
        // past its advance (Japanese), by as much as the glyphs the cut leaves at the end:
        // cut shorter by what is over until the label holds the text.
        for (int target = room; label->width() > 0 && label->sizeHint().width() > room && target > 0
             && !shown.isEmpty();) {
            target -= label->sizeHint().width() - room;
            shown = metrics.elidedText(text, Qt::ElideRight, std::max(target, 0));
            label->setText(shown);
        }
        label->setToolTip(shown == text ? QString() : text);
    };
    fit(title_, fullTitle_);
    fit(preview_, fullPreview_);
}

#include "meeting/ui/ReviewExportBar.h"

#include "core/AppSettings.h"
#include "core/BackgroundJob.h"
#include "core/PrivateTemp.h"
#include "core/TextLookup.h"
#include "meeting/library/MeetingStore.h"
#include "meeting/recorder/MeetingAudioMix.h"
#include "meeting/ui/MeetingPlayer.h"
#include "meeting/ui/MeetingReviewView.h"
#include "meeting/ui/PlaybackControls.h"
#include "meeting/ui/ReviewWidgets.h"
#include "ui/SymbolButton.h"
#include "ui/Theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTemporaryDir>
#include <algorithm>

ReviewExportBar::ReviewExportBar(MeetingReviewView& review, MeetingPlayer& player, QWidget* parent)
    : QWidget(parent)
    , review_(review)
    , player_(player)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(10);
    if (player_.hasAudio())
        row->addWidget(new PlaybackControls(player_, this), 1);
    else
        row->addStretch(1); // keeps the buttons at the right end

    const QColor dim = Theme::textDim();
    copy_ = new SymbolButton(
        QStringLiteral("doc.on.doc"), L("Sao chép biên bản"), SymbolButton::quiet(dim), this);
    connect(copy_, &QAbstractButton::clicked, &review_, &MeetingReviewView::copyMinutes);
    row->addWidget(copy_);
    notes_ = new SymbolButton(QStringLiteral("note.text.badge.plus"), L("Lưu vào Ghi chú"),
        SymbolButton::quiet(dim), this);
    connect(notes_, &QAbstractButton::clicked, &review_, &MeetingReviewView::saveToNotes);
    row->addWidget(notes_);
    notes_->setVisible(bool(review_.hooks().saveToNotes));
    // The target language may change while the review is open: it is named when the help
    // is asked for, not before.
    translate_
        = new SymbolButton(QStringLiteral("translate"), QString(), SymbolButton::quiet(dim), this);
    translate_->installEventFilter(this);
    connect(translate_, &QAbstractButton::clicked, this, &ReviewExportBar::translateAll);
    row->addWidget(translate_);

    QLabel* face = ReviewWidgets::symbolLabel(
        QStringLiteral("square.and.arrow.up"), 13, Theme::textDim(), nullptr);
    face->setFixedSize(30, 30);
    exportMenu_ = new PopupMenu([this] { return exportItems(); }, face, this);
    exportMenu_->setToolTip(L("Xuất"));
    row->addWidget(exportMenu_);

    connect(&review_, &MeetingReviewView::meetingChanged, this, &ReviewExportBar::refresh);
    refresh();
}

QString ReviewExportBar::translateHelp() const
{
    return L("Dịch cả biên bản sang %@", Language::nameFor(review_.hooks().targetLang()));
}

bool ReviewExportBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == translate_ && event->type() == QEvent::ToolTip)
        translate_->setToolTip(translateHelp());
    return QWidget::eventFilter(watched, event);
}

void ReviewExportBar::refresh()
{
    const auto& meeting = review_.meeting();
    // An empty translation counts: that turn was tried and is not asked for again.
    const bool untranslated = meeting
        && std::any_of(meeting->turns.cbegin(), meeting->turns.cend(),
            [](const MeetingTurn& t) { return !t.translation; });
    translate_->setVisible(untranslated);
    translate_->setActive(translating_);
}

void ReviewExportBar::setTranslating(bool on)
{
    translating_ = on;
    refresh();
}

void ReviewExportBar::translateAll()
{
    const auto& meeting = review_.meeting();
    if (translating_ || !meeting)
        return;
    pending_.clear();
    for (const MeetingTurn& turn : meeting->turns) {
        if (!turn.translation && !turn.text.isEmpty())
            pending_.append({turn.id, turn.text});
    }
    setTranslating(true);
    translateNext();
}

void ReviewExportBar::translateNext()
{
    if (pending_.isEmpty()) {
        setTranslating(false);
        return;
    }
    const auto [id, text] = pending_.takeFirst();
    review_.hooks().translate(text, this, [this, id, text](const TurnTranslation::Answer& answer) {
        if (answer.error) {
            // The service is out of reach or refused: the next turns would fare no better.
            // Nothing is stored, so the button stays and tries again.
            pending_.clear();
            setTranslating(false);
            review_.showFlash(answer.error->localizedDescription());
            return;
        }
        if (const auto& meeting = review_.meeting()) {
            const auto turn = std::find_if(meeting->turns.cbegin(), meeting->turns.cend(),
                [&](const MeetingTurn& t) { return t.id == id; });
            // A turn edited while its text was away gets no translation of the old
            // words; it stays untranslated for the next run.
            if (turn == meeting->turns.cend() || turn->text == text)
                review_.setTranslation(id, answer.translation.value_or(QString()));
        }
        translateNext();
    });
}

QList<PopupItem> ReviewExportBar::exportItems()
{
    const auto entry = [this](const QString& title, MeetingExportFormat format) {
        return PopupItem{title, false, false, false, [this, format] { exportMeeting(format); }};
    };
    QList<PopupItem> items{entry(L("Markdown (.md)"), MeetingExportFormat::md),
        entry(L("Văn bản (.txt)"), MeetingExportFormat::txt),
        entry(L("Phụ đề (.srt)"), MeetingExportFormat::srt)};
    if (player_.hasAudio())
        items.append(entry(L("Âm thanh (.m4a)"), MeetingExportFormat::m4a));
    return items;
}

void ReviewExportBar::exportMeeting(MeetingExportFormat format)
{
    if (!review_.meeting())
        return;
    const Meeting meeting = *review_.meeting();
    const std::optional<QString> path = review_.hooks().chooseExportFile(
        MeetingFileExport::proposedFileName(meeting, format), format);
    if (!path || path->isEmpty())
        return;
    // Decoding and encoding both channels takes seconds, and even a text waits on the
    // disk's flush: a worker writes the file and reports back only while the bar still
    // exists.
    const QString folder = review_.store().folderPath(meeting.id);
    const QString destination = *path;
    BackgroundJob<bool>::run(
        this,
        [meeting, format, folder, destination](JobControl&) {
            if (format != MeetingExportFormat::m4a)
                return MeetingFileExport::writeText(meeting, format, destination);
            QTemporaryDir work(PrivateTemp::templatePath(QStringLiteral("mix-XXXXXX")));
            return work.isValid()
                && MeetingAudioMix::exportTo(meeting, folder, work.path(), destination);
        },
        [this, destination](bool ok) { finishExport(destination, ok); });
}

void ReviewExportBar::finishExport(const QString& path, bool ok)
{
    // Saying nothing would leave the user looking for a file that is not there.
    if (!ok)
        review_.showFlash(L("Không xuất được file."));
    emit exported(path, ok);
}

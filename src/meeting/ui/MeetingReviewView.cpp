#include "meeting/ui/MeetingReviewView.h"

#include "core/AppSettings.h"
#include "core/TextLookup.h"
#include "meeting/library/MeetingStore.h"
#include "meeting/library/MeetingTextExport.h"
#include "meeting/ui/MeetingPlayer.h"
#include "meeting/ui/PlaybackOutput.h"
#include "meeting/ui/ReviewExportBar.h"
#include "meeting/ui/ReviewMinutesTab.h"
#include "meeting/ui/ReviewTranscriptTab.h"
#include "meeting/ui/ReviewWidgets.h"
#include "meeting/ui/SpeakerNamePrompt.h"
#include "meeting/ui/TextTabs.h"
#include "platform/Workspace.h"
#include "translate/Translator.h"
#include "ui/FileDialogs.h"
#include "ui/SymbolButton.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QStackedLayout>
#include <QTimer>
#include <algorithm>

namespace
{
// A turn lights up this long before its recorded start.
constexpr double kTurnLead = 0.3;
// "Play from here" starts this much earlier, so the first word is not cut.
constexpr double kPlayLead = 0.4;

QWidget* rule(QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, Theme::line());
    line->setPalette(palette);
    return line;
}

bool askToDelete(const QString& title, QWidget* window)
{
    QMessageBox box(QMessageBox::Warning, L("Xoá “%@”?", title),
        L("Biên bản và file ghi âm sẽ bị xoá vĩnh viễn."), QMessageBox::NoButton, window);
    QPushButton* remove = box.addButton(L("Xoá"), QMessageBox::DestructiveRole);
    box.addButton(L("Huỷ"), QMessageBox::RejectRole);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.activateWindow();
    box.exec();
    return box.clickedButton() == remove;
}

std::optional<QString> askExportFile(
    const QString& proposedName, MeetingExportFormat format, QWidget* window)
{
    const QString extension = MeetingFileExport::fileExtension(format);
    const QString path = FileDialogs::saveFile(window, QString(),
        QDir::home().filePath(proposedName), QStringLiteral("*.%1").arg(extension));
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

// The placeholder meeting of a review whose meeting was not found: no audio, no turns.
Meeting emptyMeeting()
{
    Meeting m;
    m.created = QDateTime::currentDateTimeUtc();
    return m;
}
} // namespace

int& MeetingReviewView::initialTab()
{
    static int tab = 0;
    return tab;
}

MeetingReviewView::MeetingReviewView(
    const QUuid& id, MeetingStore& store, Hooks hooks, QWidget* parent)
    : QWidget(parent)
    , id_(id)
    , store_(store)
    , hooks_(std::move(hooks))
    , meeting_(store.meeting(id))
    , tab_(initialTab())
{
    if (!hooks_.showSetup)
        hooks_.showSetup = [] {};
    if (!hooks_.confirmDelete)
        hooks_.confirmDelete
            = [this](const QString& title) { return askToDelete(title, window()); };
    if (!hooks_.promptName)
        hooks_.promptName = [this](const QString& title, const QString& initial) {
            return promptSpeakerName(title, initial, this);
        };
    if (!hooks_.reveal)
        hooks_.reveal = [](const QString& path) { Workspace::shared().revealFile(path); };
    if (!hooks_.later)
        hooks_.later = [this](int ms, std::function<void()> action) {
            QTimer::singleShot(ms, this, std::move(action));
        };
    if (!hooks_.output)
        hooks_.output = [] { return std::make_unique<AudioSinkOutput>(); };
    if (!hooks_.targetLang)
        hooks_.targetLang = [] { return AppSettings::shared().targetLang(); };
    if (!hooks_.translate)
        hooks_.translate = [target = hooks_.targetLang](
                               const QString& text, QObject* context, TurnTranslation::Done done) {
            TurnTranslation::translate(
                text,
                [](const QString& t, const QString& from, const QString& to, QObject* c,
                    Translator::Completion completion) {
                    Translator::shared().translate(t, from, to, c, std::move(completion));
                },
                target, context, std::move(done));
        };
    if (!hooks_.copyText)
        hooks_.copyText = [](const QString& text) { QGuiApplication::clipboard()->setText(text); };
    if (!hooks_.summarizer)
        hooks_.summarizer = MeetingSummarizer::find();
    if (hooks_.settingsFile.isEmpty())
        hooks_.settingsFile = QSettings(QSettings::NativeFormat, QSettings::UserScope,
            QStringLiteral("Velmoratix"), QStringLiteral("Velmoratix"))
                                  .fileName();
    if (!hooks_.chooseExportFile)
        hooks_.chooseExportFile = [this](const QString& name, MeetingExportFormat format) {
            return askExportFile(name, format, window());
        };

    // Only looked into: a review of a meeting that is gone must not make it a folder.
    const Meeting played = meeting_.value_or(emptyMeeting());
    player_
        = std::make_unique<MeetingPlayer>(played, store_.folderPath(played.id), hooks_.output());

    if (meeting_) {
        build();
        connect(&store_, &MeetingStore::meetingsChanged, this, &MeetingReviewView::followStore);
    } else {
        buildNotFound();
    }
}

void MeetingReviewView::followStore()
{
    const std::optional<Meeting> stored = store_.meeting(id_);
    // Gone from the store (deleted elsewhere): the review keeps what it shows.
    if (!stored || stored == meeting_)
        return;
    meeting_ = stored;
    // A title being typed is the newest; the store has it a keystroke later.
    if (!titleField_->hasFocus() && titleField_->text() != meeting_->title)
        titleField_->setText(meeting_->title);
    emit meetingChanged();
}

MeetingReviewView::~MeetingReviewView() = default;

void MeetingReviewView::buildNotFound()
{
    auto* column = new QVBoxLayout(this);
    column->setSpacing(10);
    column->addStretch(1);
    auto* text = new QLabel(L("Không tìm thấy cuộc họp này."), this);
    ReviewWidgets::setTextColor(text, Theme::textDim());
    column->addWidget(text, 0, Qt::AlignHCenter);
    auto* create = new QPushButton(L("Cuộc họp mới"), this);
    connect(create, &QPushButton::clicked, this, [this] { hooks_.showSetup(); });
    column->addWidget(create, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

void MeetingReviewView::build()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Top bar: new meeting and the more menu, at the trailing edge.
    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 14, 0);
    top->setSpacing(4);
    top->addStretch(1);
    auto* create = new SymbolButton(QStringLiteral("square.and.pencil"), L("Cuộc họp mới"),
        SymbolButton::quiet(Theme::textDim()), this);
    connect(create, &QAbstractButton::clicked, this, [this] { hooks_.showSetup(); });
    top->addWidget(create);
    QLabel* dots
        = ReviewWidgets::symbolLabel(QStringLiteral("ellipsis"), 13, Theme::textDim(), nullptr);
    dots->setFixedSize(30, 30);
    top->addWidget(new PopupMenu([this] { return moreMenuItems(); }, dots, this));
    auto* topBar = new QWidget(this);
    topBar->setFixedHeight(40);
    topBar->setLayout(top);
    column->addWidget(topBar);

    // Title and header line.
    auto* titleBlock = new QVBoxLayout;
    titleBlock->setContentsMargins(20, 4, 20, 0);
    titleBlock->setSpacing(6);
    titleField_ = new QLineEdit(meeting_->title, this);
    titleField_->setFrame(false);
    titleField_->setPlaceholderText(L("Tên cuộc họp"));
    titleField_->setFont(Theme::font(20, QFont::Bold));
    titleField_->setStyleSheet(QStringLiteral("background: transparent"));
    ReviewWidgets::setTextColor(titleField_, Theme::text());
    connect(titleField_, &QLineEdit::textEdited, this, &MeetingReviewView::setTitle);
    titleBlock->addWidget(titleField_);
    header_ = new QLabel(this);
    // Speaker names and titles are the user's own words, never markup.
    header_->setTextFormat(Qt::PlainText);
    header_->setFont(Theme::font(12));
    // One line at any width: the speakers, last, are cut with an ellipsis and shown whole in
    // the tooltip; the label never asks the window to be wider.
    header_->setWordWrap(false);
    header_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    ReviewWidgets::setTextColor(header_, Theme::textFaint());
    titleBlock->addWidget(header_);
    // A meeting the disk had no room for is still only in memory: the store writes it
    // once there is room, and says so meanwhile.
    unsavedLabel_ = new QLabel(unsavedText(), this);
    unsavedLabel_->setFont(Theme::font(12, QFont::Medium));
    unsavedLabel_->setWordWrap(true);
    ReviewWidgets::setTextColor(unsavedLabel_, Theme::Meeting::amber());
    unsavedLabel_->setVisible(store_.isUnsaved(id_));
    connect(&store_, &MeetingStore::unsavedChanged, this, [this](const QUuid& id) {
        if (id == id_)
            unsavedLabel_->setVisible(store_.isUnsaved(id_));
    });
    titleBlock->addWidget(unsavedLabel_);
    // Stretches whose sound the full disk could not keep: one line each, so that nobody
    // takes the silence there for a quiet room.
    soundGapsLabel_ = new QLabel(this);
    soundGapsLabel_->setFont(Theme::font(12));
    soundGapsLabel_->setWordWrap(true);
    ReviewWidgets::setTextColor(soundGapsLabel_, Theme::Meeting::amber());
    titleBlock->addWidget(soundGapsLabel_);
    column->addLayout(titleBlock);

    tabs_ = new TextTabs({L("Biên bản"), L("Tóm tắt")}, tab_ == 0 ? 0 : 1, this);
    auto* tabRow = new QHBoxLayout;
    tabRow->setContentsMargins(20, 16, 20, 0);
    tabRow->addWidget(tabs_);
    column->addLayout(tabRow);
    column->addWidget(rule(this));

    transcriptPage_ = new ReviewTranscriptTab(*this, this);
    auto* minutes = new QScrollArea(this);
    minutes->setWidgetResizable(true);
    minutes->setFrameShape(QFrame::NoFrame);
    minutes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    minutesPage_ = new ReviewMinutesTab(*this, hooks_.summarizer, minutes);
    minutes->setWidget(minutesPage_);
    auto* pagesHost = new QWidget(this);
    pages_ = new QStackedLayout(pagesHost);
    pages_->addWidget(transcriptPage_);
    pages_->addWidget(minutes);
    pages_->setCurrentIndex(tab_ == 0 ? 0 : 1);
    column->addWidget(pagesHost, 1);
    connect(tabs_, &TextTabs::selectionChanged, this, &MeetingReviewView::setTab);

    column->addWidget(rule(this));
    exportBar_ = new ReviewExportBar(*this, *player_, this);
    exportBar_->setFixedHeight(51);
    column->addWidget(exportBar_);

    flashLabel_ = new QLabel(this);
    flashLabel_->setFont(Theme::font(12, QFont::Medium));
    flashLabel_->setContentsMargins(12, 7, 12, 7);
    flashLabel_->setStyleSheet(
        QStringLiteral("color: %1; background: %2; border-radius: 15px;")
            .arg(Theme::text().name(QColor::HexArgb), QColor::fromRgbF(0.2f, 0.2f, 0.2f).name()));
    flashLabel_->hide();

    const auto refreshHeader = [this] {
        headerText_ = meeting_ ? MeetingTextExport::infoLine(*meeting_) : QString();
        header_->setToolTip(headerText_);
        header_->setAccessibleName(headerText_);
        elideHeader();
        QStringList gaps;
        // Both channels usually lose the same stretch: it is said once.
        for (const MeetingSoundGap& gap : meeting_ ? meeting_->outages() : QList<MeetingSoundGap>())
            gaps.append(lostSoundText(gap.from, gap.to, gap.cause));
        soundGapsLabel_->setText(gaps.join(u'\n'));
        soundGapsLabel_->setVisible(!gaps.isEmpty());
    };
    refreshHeader();
    connect(this, &MeetingReviewView::meetingChanged, this, refreshHeader);
}

QString MeetingReviewView::unsavedText()
{
    return L("Cuộc họp chưa được lưu vào ổ đĩa — sẽ tự lưu khi ổ đĩa còn chỗ.");
}

void MeetingReviewView::setTab(int tab)
{
    tab_ = tab;
    if (tabs_)
        tabs_->setSelection(tab == 0 ? 0 : 1);
    if (pages_)
        pages_->setCurrentIndex(tab == 0 ? 0 : 1);
}

std::optional<QUuid> MeetingReviewView::playingTurnID() const
{
    if (!meeting_ || (!player_->playing() && player_->time() <= 0))
        return std::nullopt;
    const double t = player_->time();
    // Stored order decides, not start times: of the turns begun, the last stored wins.
    for (auto turn = meeting_->turns.crbegin(); turn != meeting_->turns.crend(); ++turn) {
        if (turn->start <= t + kTurnLead)
            return turn->id;
    }
    return std::nullopt;
}

void MeetingReviewView::showFlash(const QString& text)
{
    flash_ = text;
    if (flashLabel_) {
        flashLabel_->setText(text);
        placeFlash();
        flashLabel_->show();
        flashLabel_->raise();
    }
    hooks_.later(kFlashMs, [guard = QPointer<MeetingReviewView>(this), text] {
        // A newer message is left for its own timer.
        if (!guard || guard->flash_ != text)
            return;
        guard->flash_.clear();
        if (guard->flashLabel_)
            guard->flashLabel_->hide();
    });
}

void MeetingReviewView::placeFlash()
{
    if (!flashLabel_)
        return;
    flashLabel_->adjustSize();
    flashLabel_->move((width() - flashLabel_->width()) / 2, height() - 64 - flashLabel_->height());
}

void MeetingReviewView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    elideHeader();
    placeFlash();
}

void MeetingReviewView::elideHeader()
{
    if (header_)
        header_->setText(header_->fontMetrics().elidedText(
            headerText_, Qt::ElideRight, std::max(header_->contentsRect().width(), 0)));
}

void MeetingReviewView::hideEvent(QHideEvent* event)
{
    player_->pause();
    QWidget::hideEvent(event);
}

void MeetingReviewView::commit(const Meeting& changed)
{
    meeting_ = changed;
    store_.save(changed);
    emit meetingChanged();
}

void MeetingReviewView::setTitle(const QString& title)
{
    if (!meeting_)
        return;
    Meeting copy = *meeting_;
    copy.title = title;
    commit(copy);
}

namespace
{
MeetingTurn* findTurn(Meeting& m, const QUuid& id)
{
    const auto at = std::find_if(
        m.turns.begin(), m.turns.end(), [&](const MeetingTurn& t) { return t.id == id; });
    return at == m.turns.end() ? nullptr : &*at;
}
} // namespace

void MeetingReviewView::assignSpeaker(const QUuid& turn, const QUuid& speaker)
{
    if (!meeting_)
        return;
    Meeting copy = *meeting_;
    if (MeetingTurn* t = findTurn(copy, turn))
        t->speakerID = speaker;
    commit(copy);
}

void MeetingReviewView::addSpeaker(const QUuid& turn)
{
    const auto name = hooks_.promptName(L("Ai đang nói?"), QString());
    // The prompt is modal: read the meeting as it is now that it has closed.
    if (!name || !meeting_)
        return;
    Meeting copy = *meeting_;
    MeetingSpeaker speaker;
    speaker.name = *name;
    speaker.colorIndex = copy.speakers.size();
    copy.speakers.append(speaker);
    if (MeetingTurn* t = findTurn(copy, turn))
        t->speakerID = speaker.id;
    commit(copy);
}

void MeetingReviewView::renameSpeaker(const QUuid& speakerID)
{
    if (!meeting_)
        return;
    const auto current = meeting_->speaker(speakerID);
    if (!current)
        return;
    const auto name = hooks_.promptName(L("Đổi tên người nói"), current->name);
    if (!name || !meeting_)
        return;
    Meeting copy = *meeting_;
    for (MeetingSpeaker& s : copy.speakers) {
        if (s.id == speakerID) {
            s.name = *name;
            break;
        }
    }
    commit(copy);
}

void MeetingReviewView::toggleStar(const QUuid& turn)
{
    if (!meeting_)
        return;
    Meeting copy = *meeting_;
    if (MeetingTurn* t = findTurn(copy, turn))
        t->starred = !t->starred;
    commit(copy);
}

void MeetingReviewView::editTurn(const QUuid& turn, const QString& text)
{
    if (!meeting_)
        return;
    Meeting copy = *meeting_;
    if (MeetingTurn* t = findTurn(copy, turn)) {
        if (text.isEmpty()) {
            copy.turns.removeAt(t - copy.turns.data());
        } else {
            t->text = text;
            t->translation.reset();
        }
    }
    commit(copy);
}

void MeetingReviewView::change(const std::function<void(Meeting&)>& edit)
{
    if (!meeting_)
        return;
    Meeting copy = *meeting_;
    edit(copy);
    commit(copy);
}

void MeetingReviewView::setTranslation(const QUuid& turn, const QString& translation)
{
    change([&](Meeting& m) {
        if (MeetingTurn* t = findTurn(m, turn))
            t->translation = translation;
    });
}

void MeetingReviewView::setSummary(const MeetingSummary& summary)
{
    change([&](Meeting& m) { m.summary = summary; });
}

void MeetingReviewView::copyMinutes()
{
    if (!meeting_)
        return;
    hooks_.copyText(MeetingTextExport::markdownMinutes(*meeting_, true));
    showFlash(L("Đã sao chép biên bản"));
}

void MeetingReviewView::saveToNotes()
{
    if (!meeting_ || !hooks_.saveToNotes)
        return;
    hooks_.saveToNotes(*meeting_);
    showFlash(L("Đã lưu vào Ghi chú trên bảng đầu màn hình"));
}

void MeetingReviewView::playFrom(double seconds)
{
    player_->play(std::max(0.0, seconds - kPlayLead));
}

QList<PopupItem> MeetingReviewView::moreMenuItems()
{
    QList<PopupItem> items;
    items.append({L("Hiện thư mục ghi âm trong trình quản lý tệp"), false, false, false,
        [this] { hooks_.reveal(store_.folderPath(id_)); }});
    items.append({QString(), false, true, false, [] {}});
    items.append({L("Xoá cuộc họp này…"), false, false, false, [this] { deleteMeeting(); }});
    return items;
}

void MeetingReviewView::deleteMeeting()
{
    if (!meeting_ || !hooks_.confirmDelete(meeting_->title))
        return;
    player_->pause();
    store_.deleteMeeting(meeting_->id);
    hooks_.showSetup();
}

#include "meeting/ui/MeetingReviewView.h"

#include "FakePlaybackOutput.h"
#include "core/JsonFields.h"
#include "core/TextLookup.h"
#include "meeting/library/MeetingFileExport.h"
#include "meeting/library/MeetingStore.h"
#include "meeting/library/MeetingTextExport.h"
#include "meeting/ui/MeetingPlayer.h"
#include "meeting/ui/ReviewTranscriptTab.h"
#include "meeting/ui/SpeakerChip.h"
#include "meeting/ui/TextTabs.h"
#include "meeting/ui/TranscriptList.h"
#include "meeting/ui/TurnRow.h"
#include "support/DialogProbe.h"
#include "support/SaveDialogUser.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace
{
struct Review : testing::Test {
    QTemporaryDir root;
    MeetingStore store{root.path()};
    FakePlaybackOutput::Log log;
    int setups = 0;
    QStringList confirmed;
    bool confirmAnswer = false;
    std::optional<QString> promptAnswer;
    QStringList prompts;
    QStringList revealed;
    // Actions scheduled for later, in the order asked, with the time they are due.
    double now = 0;
    std::vector<std::pair<double, std::function<void()>>> due;
    Meeting stored;

    void SetUp() override
    {
        stored.title = QStringLiteral("Weekly sync");
        // Whole seconds, as the document keeps them.
        stored.created = QDateTime::fromSecsSinceEpoch(1'760'000'000, QTimeZone::utc());
        stored.duration = 30;
        const MeetingSpeaker me{QUuid::createUuid(), QStringLiteral("Me"), 0};
        stored.speakers = {me};
        for (double start : {10.0, 20.0, 15.0})
            stored.turns.append(
                MeetingTurn{QUuid::createUuid(), me.id, MeetingChannel::me, start, start + 2,
                    QStringLiteral("at %1").arg(start), QStringLiteral("translated"), false});
        store.save(stored);
    }

    MeetingReviewView::Hooks hooks()
    {
        MeetingReviewView::Hooks h;
        h.showSetup = [this] { ++setups; };
        h.confirmDelete = [this](const QString& title) {
            confirmed << title;
            return confirmAnswer;
        };
        h.promptName = [this](const QString& title, const QString& initial) {
            prompts << title + u'|' + initial;
            return promptAnswer;
        };
        h.reveal = [this](const QString& path) { revealed << path; };
        h.later = [this](int ms, std::function<void()> action) {
            due.emplace_back(now + ms / 1000.0, std::move(action));
        };
        h.output = [this] { return std::make_unique<FakePlaybackOutput>(log); };
        return h;
    }
    std::unique_ptr<MeetingReviewView> review(const QUuid& id)
    {
        return std::make_unique<MeetingReviewView>(id, store, hooks());
    }
    // Runs every scheduled action due by `time`, in order.
    void advanceTo(double time)
    {
        now = time;
        std::stable_sort(
            due.begin(), due.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        while (!due.empty() && due.front().first <= time) {
            auto action = std::move(due.front().second);
            due.erase(due.begin());
            action();
        }
    }
    // The meeting as a fresh load from disk has it.
    Meeting onDisk()
    {
        store.flush();
        MeetingStore fresh(root.path());
        return fresh.meeting(stored.id).value_or(Meeting{});
    }
};
} // namespace

TEST_F(Review, anUnknownMeetingOffersOnlyANewOneAndCreatesNoFolder)
{
    const QStringList before = QDir(root.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
    auto view = review(QUuid::createUuid());
    EXPECT_FALSE(view->meeting());
    EXPECT_FALSE(view->player().hasAudio());
    EXPECT_EQ(view->findChild<QLabel*>()->text(), L("Không tìm thấy cuộc họp này."));
    EXPECT_EQ(QDir(root.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), before);

    auto* create = view->findChild<QPushButton*>();
    ASSERT_TRUE(create);
    QTest::mouseClick(create, Qt::LeftButton);
    EXPECT_EQ(setups, 1);
    // Edits have nothing to change.
    view->setTitle(QStringLiteral("x"));
    view->editTurn(stored.turns[0].id, QString());
    EXPECT_EQ(onDisk(), stored);
}

TEST_F(Review, everyEditIsSavedAtOnce)
{
    auto view = review(stored.id);
    view->show();
    QLineEdit* title = view->titleField();
    title->selectAll();
    QTest::keyClicks(title, QStringLiteral("Plan"));
    EXPECT_EQ(onDisk().title, "Plan");
    title->selectAll();
    QTest::keyClick(title, Qt::Key_Backspace);
    EXPECT_EQ(onDisk().title, "");

    const QUuid first = stored.turns[0].id;
    view->editTurn(first, QStringLiteral("new words"));
    EXPECT_EQ(onDisk().turns[0].text, "new words");
    EXPECT_EQ(onDisk().turns[0].translation, std::nullopt);
    view->toggleStar(first);
    EXPECT_TRUE(onDisk().turns[0].starred);
    // Emptying a turn's text deletes the turn.
    view->editTurn(first, QString());
    ASSERT_EQ(onDisk().turns.size(), 2);
    EXPECT_NE(onDisk().turns[0].id, first);
    EXPECT_EQ(view->meeting(), onDisk());
}

// Return ends a turn's edit and leaves the keyboard on the turn: what is typed next does
// not land in the meeting's title.
TEST_F(Review, returnAfterATurnEditLeavesTheKeyboardOnTheTurn)
{
    auto view = review(stored.id);
    view->show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    TurnRow* row = nullptr;
    for (TurnRow* candidate : view->findChildren<TurnRow*>())
        if (candidate->isVisible() && candidate->turn().id == stored.turns[0].id)
            row = candidate;
    ASSERT_TRUE(row);
    QTest::mouseDClick(row, Qt::LeftButton, {}, row->textRect().center().toPoint());
    ASSERT_TRUE(row->editing());
    ASSERT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(row->editor()));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" more"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(row->editing());
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(row));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("zzz"));
    EXPECT_EQ(view->titleField()->text(), stored.title);
    EXPECT_EQ(onDisk().title, stored.title);
    EXPECT_EQ(onDisk().turns[0].text, QStringLiteral("at 10 more"));
}

// A meeting the disk had no room for says so until the store has written it.
TEST_F(Review, aMeetingNotYetOnDiskSaysSoUntilItIsWritten)
{
    Meeting waiting = stored;
    waiting.id = QUuid::createUuid();
    const QString folder = root.filePath(JsonFields::uuidText(waiting.id));
    {
        // Stands in for a full disk: a file where the meeting's folder goes.
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    store.save(waiting);
    auto view = review(waiting.id);
    view->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->unsavedLabel()->isVisible(); }));
    EXPECT_EQ(view->unsavedLabel()->text(), MeetingReviewView::unsavedText());
    auto saved = review(stored.id);
    saved->show();
    EXPECT_FALSE(saved->unsavedLabel()->isVisible());

    QFile::remove(folder);
    store.flush();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view->unsavedLabel()->isVisible(); }));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/meeting.json")));
}

// Its document written but its sound still held for want of room: the meeting is not whole
// on the disk either, until that sound is written.
TEST_F(Review, aMeetingWhoseSoundWaitsForRoomSaysSoUntilItIsWritten)
{
    auto view = review(stored.id);
    view->show();
    ASSERT_FALSE(view->unsavedLabel()->isVisible());
    store.setSoundPending(stored.id, true);
    EXPECT_TRUE(view->unsavedLabel()->isVisible());
    store.setSoundPending(stored.id, false);
    EXPECT_FALSE(view->unsavedLabel()->isVisible());
}

// Stretches whose sound the full disk could not keep are named after a restart, and as
// soon as the recorder stores one for a meeting already open.
TEST_F(Review, stretchesWithoutSoundAreNamedOneLineEach)
{
    auto view = review(stored.id);
    view->show();
    EXPECT_FALSE(view->soundGapsLabel()->isVisible());

    Meeting gaps = stored;
    gaps.addSoundGap(MeetingChannel::me, 600, 612.5);
    gaps.addSoundGap(MeetingChannel::them, 600, 612.5);
    gaps.addSoundGap(MeetingChannel::them, 1500, 1530);
    // The sound server's outage: its channels came back a second apart.
    gaps.addSoundGap(MeetingChannel::them, 48, 57, MeetingSoundGap::Cause::soundServer);
    gaps.addSoundGap(MeetingChannel::me, 48.2, 56, MeetingSoundGap::Cause::soundServer);
    store.save(gaps);
    // The stretch both channels lost is said once.
    const QString lines
        = QStringLiteral("No sound from 00:48 to 00:57 — the sound server had stopped.\n"
                         "No sound from 10:00 to 10:12 — the disk is full.\n"
                         "No sound from 25:00 to 25:30 — the disk is full.");
    EXPECT_TRUE(view->soundGapsLabel()->isVisible());
    EXPECT_EQ(view->soundGapsLabel()->text(), lines);

    store.flush();
    MeetingStore reopened(root.path());
    MeetingReviewView fresh(stored.id, reopened, hooks());
    fresh.show();
    EXPECT_TRUE(fresh.soundGapsLabel()->isVisible());
    EXPECT_EQ(fresh.soundGapsLabel()->text(), lines);
}

TEST_F(Review, anOpenReviewFollowsWhatOthersStoreForItsMeeting)
{
    auto view = review(stored.id);
    view->show();
    int changes = 0;
    QObject::connect(view.get(), &MeetingReviewView::meetingChanged, [&] { ++changes; });

    // Minutes and a new title written elsewhere (the minutes command, another window).
    Meeting elsewhere = stored;
    elsewhere.title = QStringLiteral("Launch plan");
    elsewhere.summary = MeetingSummary{QStringLiteral("We ship on Monday."), {}, {}, {}};
    store.save(elsewhere);
    EXPECT_EQ(view->meeting(), elsewhere);
    EXPECT_EQ(view->titleField()->text(), "Launch plan");
    EXPECT_EQ(changes, 1);

    // Another meeting's save, and the review's own edits, change nothing more.
    Meeting other = stored;
    other.id = QUuid::createUuid();
    store.save(other);
    EXPECT_EQ(changes, 1);
    view->toggleStar(stored.turns[0].id);
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(onDisk().turns[0].starred);
    EXPECT_EQ(onDisk().summary->overview, "We ship on Monday.");
}

TEST_F(Review, speakersAreAddedAndRenamedThroughThePrompt)
{
    for (int i = 1; i < 7; ++i)
        stored.speakers.append(MeetingSpeaker{QUuid::createUuid(), QString::number(i), i});
    store.save(stored);
    auto view = review(stored.id);
    const QUuid turn = stored.turns[1].id;

    promptAnswer.reset(); // cancelled
    view->addSpeaker(turn);
    EXPECT_EQ(onDisk().speakers.size(), 7);

    promptAnswer = QStringLiteral("Lan");
    view->addSpeaker(turn);
    const Meeting added = onDisk();
    ASSERT_EQ(added.speakers.size(), 8);
    EXPECT_EQ(added.speakers[7].colorIndex, 7);
    EXPECT_EQ(added.turns[1].speakerID, added.speakers[7].id);

    promptAnswer = QStringLiteral("Chị Lan");
    view->renameSpeaker(added.speakers[7].id);
    EXPECT_EQ(onDisk().speakers[7].name, "Chị Lan");
    EXPECT_EQ(prompts.last(), L("Đổi tên người nói") + "|Lan");

    view->assignSpeaker(turn, stored.speakers[0].id);
    EXPECT_EQ(onDisk().turns[1].speakerID, stored.speakers[0].id);
}

TEST_F(Review, theTurnBeingHeardIsTheLastStoredOneBegunWithALead)
{
    auto view = review(stored.id);
    MeetingPlayer& player = view->player();
    // Stored starts: 10, 20, 15. Of the turns begun, the one stored last wins, so the turn
    // at 20 never lights up.
    const struct {
        double time;
        int turn; // −1: none
    } cases[] = {{0, -1}, {9.6, -1}, {9.75, 0}, {14.6, 0}, {14.75, 2}, {16, 2}, {25, 2}};
    for (const auto& c : cases) {
        player.setTime(c.time);
        const auto expected = c.turn < 0 ? std::nullopt : std::optional(stored.turns[c.turn].id);
        EXPECT_EQ(view->playingTurnID(), expected) << c.time;
    }
}

TEST_F(Review, playingFromATurnStartsALittleEarlier)
{
    writeLevel(store.makeFolder(stored.id) + "/me.caf", 0.1f, 20);
    auto view = review(stored.id);
    ASSERT_TRUE(view->player().hasAudio());
    for (const auto& [turnStart, from] : {std::pair{0.2, 0.0}, std::pair{12.0, 11.6}}) {
        view->playFrom(turnStart);
        EXPECT_TRUE(view->player().playing());
        ASSERT_TRUE(log.source);
        EXPECT_NEAR(log.source->position(), from, 1e-9) << turnStart;
    }
    // At 0 after play: the last stored turn begun by 0.3 s, here none.
    view->playFrom(0);
    EXPECT_EQ(view->playingTurnID(), std::nullopt);
}

TEST_F(Review, aFlashStaysItsTimeUnlessANewerOneReplacedIt)
{
    auto view = review(stored.id);
    view->resize(440, 600);
    view->show();
    view->showFlash(QStringLiteral("Copied"));
    EXPECT_TRUE(view->flashLabel()->isVisible());
    advanceTo(1.0);
    view->showFlash(QStringLiteral("Saved"));
    EXPECT_EQ(view->flashLabel()->text(), "Saved");
    advanceTo(1.5);
    EXPECT_EQ(view->flash(), "Saved");
    advanceTo(2.4);
    EXPECT_EQ(view->flash(), "");
    EXPECT_FALSE(view->flashLabel()->isVisible());

    // The same text twice goes with the first call's time.
    view->showFlash(QStringLiteral("Copied"));
    advanceTo(3.4);
    view->showFlash(QStringLiteral("Copied"));
    advanceTo(3.8);
    EXPECT_EQ(view->flash(), "");
}

TEST_F(Review, deletingAsksFirstThenRemovesTheMeetingAndItsFolder)
{
    const QString folder = store.makeFolder(stored.id);
    writeLevel(folder + "/me.caf", 0.1f, 5);
    auto view = review(stored.id);
    view->playFrom(1);
    const QList<PopupItem> items = view->moreMenuItems();
    ASSERT_EQ(items.size(), 3);
    EXPECT_TRUE(items[1].isSeparator);
    items[0].action();
    EXPECT_EQ(revealed, QStringList{folder});

    confirmAnswer = false;
    items[2].action();
    EXPECT_EQ(confirmed, QStringList{"Weekly sync"});
    EXPECT_TRUE(store.meeting(stored.id));
    EXPECT_TRUE(QDir(folder).exists());
    EXPECT_TRUE(view->player().playing());
    EXPECT_EQ(setups, 0);

    confirmAnswer = true;
    items[2].action();
    EXPECT_FALSE(store.meeting(stored.id));
    // The folder goes on the store's writer, not on the GUI thread.
    EXPECT_TRUE(waitUntil([&] { return !QDir(folder).exists(); }));
    EXPECT_FALSE(view->player().playing());
    EXPECT_EQ(setups, 1);
}

TEST_F(Review, theTranscriptTabShowsAChipPerSpeakerWhoSpoke)
{
    const MeetingSpeaker silent{QUuid::createUuid(), QStringLiteral("Nobody"), 1};
    stored.speakers.append(silent);
    store.save(stored);
    auto view = review(stored.id);
    view->resize(440, 700);
    view->show();
    ReviewTranscriptTab* tab = view->transcriptTab();
    ASSERT_EQ(tab->chips().size(), 1);
    EXPECT_TRUE(tab->list()->isVisible());

    // A click on a chip renames that speaker, as the turn menu does.
    promptAnswer = QStringLiteral("Anh Nam");
    QTest::mouseClick(static_cast<QAbstractButton*>(tab->chips()[0]), Qt::LeftButton);
    EXPECT_EQ(prompts.last(), L("Đổi tên người nói") + "|Me");
    EXPECT_EQ(onDisk().speakers[0].name, "Anh Nam");

    // Reassigning every turn moves the chip to the other speaker.
    for (const MeetingTurn& t : stored.turns)
        view->assignSpeaker(t.id, silent.id);
    ASSERT_EQ(tab->chips().size(), 1);
    EXPECT_EQ(static_cast<SpeakerChip*>(tab->chips()[0])->speaker().id, silent.id);

    // Deleting the last turn leaves the empty-transcript text and no chips; search stays.
    for (const MeetingTurn& t : stored.turns)
        view->editTurn(t.id, QString());
    EXPECT_TRUE(tab->chips().isEmpty());
    EXPECT_TRUE(tab->emptyText()->isVisible());
    EXPECT_FALSE(tab->list()->isVisible());
    EXPECT_TRUE(tab->searchField()->isVisible());
}

TEST_F(Review, aNewReviewOpensOnTheChosenTabAndSwitchingKeepsTheSearch)
{
    auto before = review(stored.id);
    MeetingReviewView::initialTab() = 1;
    auto after = review(stored.id);
    MeetingReviewView::initialTab() = 0;
    EXPECT_EQ(before->tab(), 0);
    EXPECT_EQ(after->tab(), 1);
    EXPECT_EQ(after->tabs()->selection(), 1);

    before->show();
    before->transcriptTab()->searchField()->setText(QStringLiteral("start"));
    QTest::mouseClick(before->tabs()->tab(1), Qt::LeftButton);
    EXPECT_FALSE(before->transcriptTab()->isVisible());
    QTest::mouseClick(before->tabs()->tab(0), Qt::LeftButton);
    EXPECT_TRUE(before->transcriptTab()->isVisible());
    EXPECT_EQ(before->transcriptTab()->searchField()->text(), "start");
}

TEST_F(Review, itsDialogsOpenOverTheMeetingWindow)
{
    // The review inside a window that stands away from the middle of the screen.
    QWidget window;
    window.setGeometry(0, 0, 520, 560);
    auto* layout = new QVBoxLayout(&window);
    MeetingReviewView::Hooks h = hooks();
    h.confirmDelete = nullptr;
    h.chooseExportFile = nullptr;
    auto* view = new MeetingReviewView(stored.id, store, std::move(h), &window);
    layout->addWidget(view);
    window.show();

    DialogProbe probe;
    const QList<PopupItem> items = view->moreMenuItems();
    items.back().action();
    EXPECT_EQ(view->hooks().chooseExportFile("minutes.md", MeetingExportFormat::md), std::nullopt);
    ASSERT_EQ(probe.shown().size(), 2u);
    EXPECT_EQ(probe.shown()[0].type, "QMessageBox");
    EXPECT_EQ(probe.shown()[1].type, "QFileDialog");
    for (const DialogProbe::Shown& shown : probe.shown())
        EXPECT_EQ(shown.owner, &window) << shown.type.toStdString();
    EXPECT_LE(DialogProbe::offCentre(probe.shown()[0]), 2);
    // Cancelled: the meeting is still there.
    EXPECT_TRUE(store.meeting(stored.id));
    EXPECT_EQ(setups, 0);
}

TEST_F(Review, anExportNamedWithoutItsExtensionAsksBeforeReplacingAFile)
{
    MeetingReviewView::Hooks h = hooks();
    h.chooseExportFile = nullptr;
    MeetingReviewView view(stored.id, store, std::move(h));
    QTemporaryDir target;
    for (const MeetingExportFormat format : {MeetingExportFormat::md, MeetingExportFormat::srt}) {
        const QString name = QStringLiteral("minutes.") + MeetingFileExport::fileExtension(format);
        SCOPED_TRACE(name.toStdString());
        QFile file(target.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("earlier minutes");
        file.close();
        SaveDialogUser user(target.filePath(QStringLiteral("minutes")));
        EXPECT_EQ(view.hooks().chooseExportFile(name, format), std::nullopt);
        ASSERT_EQ(user.questions().size(), 1);
        EXPECT_TRUE(user.questions()[0].startsWith(name + u' '))
            << user.questions()[0].toStdString();
        EXPECT_TRUE(user.leftOpen());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), "earlier minutes");
    }
}

TEST_F(Review, aLongSpeakerNameIsCutAndCoversNoControlAtAnyWidth)
{
    const auto repeated = [](const QString& unit, int size) {
        QString text;
        while (text.size() < size)
            text += unit;
        return text.left(size).trimmed();
    };
    const QString names[] = {
        QStringLiteral("A"),
        repeated(QStringLiteral("W"), 60),
        repeated(QStringLiteral("Anh Nam "), 60),
        repeated(QStringLiteral("W"), 500),
        repeated(QStringLiteral("Anh Nam "), 501),
    };
    // The meeting window's smallest size, and a wide one.
    const QSize sizes[] = {{360, 440}, {1200, 700}};
    for (const QString& name : names) {
        stored.speakers[0].name = name;
        store.save(stored);
        for (const QSize& size : sizes) {
            SCOPED_TRACE(QStringLiteral("%1 characters at %2 wide")
                             .arg(name.size())
                             .arg(size.width())
                             .toStdString());
            auto view = review(stored.id);
            view->resize(size);
            view->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
            ReviewTranscriptTab* tab = view->transcriptTab();
            QLineEdit* search = tab->searchField();

            // The search field's middle is the search field's, and a click there searches.
            const QPoint middle = search->mapTo(view.get(), search->rect().center());
            EXPECT_EQ(view->childAt(middle), search);
            QTest::mouseClick(search, Qt::LeftButton, {}, search->rect().center());
            EXPECT_TRUE(prompts.isEmpty());

            ASSERT_EQ(tab->chips().size(), 1);
            auto* chip = static_cast<SpeakerChip*>(tab->chips()[0]);
            const QRect chipInView(chip->mapTo(view.get(), QPoint(0, 0)), chip->size());
            EXPECT_TRUE(view->rect().contains(chipInView));
            if (chip->shownName() != name) {
                EXPECT_TRUE(chip->toolTip().startsWith(name + u'\n'));
            }

            // The date, length and speakers keep to one line: the speakers are cut, never
            // the date, and the tooltip has them whole.
            QLabel* header = view->headerLabel();
            const QString full = MeetingTextExport::infoLine(*view->meeting());
            EXPECT_EQ(header->toolTip(), full);
            EXPECT_LE(header->fontMetrics().horizontalAdvance(header->text()), header->width());
            EXPECT_GE(header->height(), header->fontMetrics().height());
            EXPECT_FALSE(header->wordWrap());
            EXPECT_TRUE(header->text().startsWith(full.section(QStringLiteral(" · "), 0, 1)))
                << header->text().toStdString();
            if (header->text() != full) {
                EXPECT_TRUE(header->text().endsWith(u'…'));
            }
            EXPECT_LE(view->width(), size.width());

            // Every turn header keeps its time stamp inside the window, beside the name.
            TurnRow* row = tab->list()->rowWidget(stored.turns[0].id);
            ASSERT_NE(row, nullptr);
            QAbstractButton* time = row->timeButton();
            ASSERT_TRUE(time->isVisible());
            const QRect timeInView(time->mapTo(view.get(), QPoint(0, 0)), time->size());
            EXPECT_TRUE(view->rect().contains(timeInView));
            EXPECT_LE(row->speakerButton()->geometry().right(), time->geometry().left());
        }
    }
    // The rename prompt offers the name whole.
    promptAnswer.reset();
    auto view = review(stored.id);
    view->renameSpeaker(stored.speakers[0].id);
    EXPECT_EQ(prompts.last(), L("Đổi tên người nói") + u'|' + names[4]);
}

TEST_F(Review, theHeaderLineShowsASpeakerNameAsTyped)
{
    stored.speakers[0].name = QStringLiteral("Zo <b>B</b> -->");
    store.save(stored);
    auto view = review(stored.id);
    view->show();
    // What the label shows, as assistive technology reads it: markup would come out as
    // "Zo B -->".
    QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(view->headerLabel());
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->text(QAccessible::Name).contains(QStringLiteral("Zo <b>B</b> -->")))
        << shown->text(QAccessible::Name).toStdString();
}

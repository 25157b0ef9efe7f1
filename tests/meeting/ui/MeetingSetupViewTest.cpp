#include "meeting/ui/MeetingSetupView.h"

#include "core/TextCharacters.h"
#include "core/TextLookup.h"
#include "meeting/FailingCaptures.h"
#include "meeting/FakeWallClock.h"
#include "meeting/QueuedOffload.h"
#include "meeting/library/MeetingPrefs.h"
#include "meeting/library/MeetingStore.h"
#include "meeting/library/SpeechLanguages.h"
#include "meeting/recorder/MeetingClock.h"
#include "meeting/recorder/MeetingRecorder.h"
#include "meeting/ui/MeetingSetupFixture.h"
#include "meeting/ui/PopupTitles.h"
#include "meeting/ui/SetupOptionsCard.h"
#include "meeting/ui/SetupSourcesCard.h"
#include "platform/AudioCapture.h"
#include "ui/Switch.h"
#include "ui/Theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <deque>
#include <gtest/gtest.h>

namespace
{
using Person = SetupSourcesCard::Person;
constexpr auto unknown = SourceStatus::unknown;
constexpr auto available = SourceStatus::available;
constexpr auto missing = SourceStatus::missing;

class Setup : public MeetingSetupFixture
{
protected:
    void SetUp() override
    {
        MeetingSetupFixture::SetUp();
        settings = std::make_unique<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat);
    }

    // The view with checks that answer from the fields below, run when settle() runs.
    std::unique_ptr<MeetingSetupView> makeView()
    {
        MeetingSetupChecks checks;
        checks.runningMeetingApps = [this] { return runningIds; };
        checks.sourceExists = [this] { return sourceExists; };
        checks.monitorExists = [this] { return monitorExists; };
        checks.engine = [this](const QString& locale) {
            engineAsked.append(locale);
            return detectSpeechEngine(locale);
        };
        checks.background = queuedOffload(waiting);
        auto view = std::make_unique<MeetingSetupView>(MeetingSetupView::Services{*prefs, *recorder,
            *store, checks, [this] { ++starts; }, [this](const QUuid& id) { opened.append(id); },
            [this] {
                ++soundSettingsOpened;
                return soundSettingsInstalled;
            },
            [this](const QString& id) { return id == iconApp ? icon : QPixmap(); },
            [this] { return languageName; }, [this] { return hotKey; },
            [this](
                QObject*, std::function<void()> changed) { textsChanged = std::move(changed); }});
        view->resize(520, 760);
        return view;
    }

    void settle()
    {
        while (!waiting.empty()) {
            auto work = std::move(waiting.front());
            waiting.pop_front();
            work();
        }
        QCoreApplication::processEvents();
    }

    std::unique_ptr<QSettings> settings;
    std::deque<std::function<void()>> waiting;
    QStringList runningIds;
    bool sourceExists = true;
    bool monitorExists = true;
    bool soundSettingsInstalled = true;
    QStringList engineAsked;
    QString iconApp;
    QPixmap icon = QPixmap(16, 16);
    int starts = 0;
    int soundSettingsOpened = 0;
    // What the settings and the shortcut table hold now; `textsChanged` tells of a change.
    QString languageName = QStringLiteral("日本語");
    QString hotKey = QStringLiteral("Ctrl+Alt+M");
    std::function<void()> textsChanged;
    QList<QUuid> opened;
};

int checkedCount(const QList<PopupItem>& items)
{
    return int(
        std::count_if(items.cbegin(), items.cend(), [](const PopupItem& i) { return i.checked; }));
}
} // namespace

TEST(MeetingSetupViewTest, CanStartTruthTable)
{
    struct Case {
        bool useMic;
        SourceStatus mic;
        bool useSystem;
        SourceStatus system;
        bool canStart;
    };
    const Case cases[] = {
        {false, available, false, available, false},
        {true, unknown, false, missing, true},
        {true, available, false, missing, true},
        {true, missing, false, available, false},
        {true, missing, true, missing, false},
        {true, missing, true, available, true},
        {false, missing, true, unknown, true},
        {false, available, true, missing, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MeetingSetupView::canStart(c.useMic, c.mic, c.useSystem, c.system), c.canStart)
            << c.useMic << int(c.mic) << c.useSystem << int(c.system);
}

TEST_F(Setup, SourceChecksEnableTheStartAtTheNextRefresh)
{
    prefs->setUseMic(true);
    prefs->setUseSystem(true);
    sourceExists = false;
    monitorExists = false;
    auto view = makeView();
    view->show();
    EXPECT_TRUE(view->refreshTimer()->isActive());
    EXPECT_EQ(view->refreshTimer()->interval(), 1500);
    // Not yet checked: the start itself would find out.
    EXPECT_TRUE(view->startButton()->isEnabled());
    settle();
    EXPECT_FALSE(view->startButton()->isEnabled());
    EXPECT_TRUE(view->sourcesCard()->noteLine(Person::me)->isVisible());
    EXPECT_EQ(view->sourcesCard()->note(Person::me)->color, Theme::Meeting::amber());
    EXPECT_TRUE(view->sourcesCard()->noteButton(Person::them)->isVisible());
    QTest::keyClick(view.get(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(starts, 0);

    // The computer's sound comes back; the next tick sees it.
    monitorExists = true;
    QTRY_VERIFY_WITH_TIMEOUT((settle(), view->startButton()->isEnabled()), 2500);
    EXPECT_FALSE(view->sourcesCard()->noteButton(Person::them)->isVisible());
    view->startButton()->setFocus();
    QTest::keyClick(view->startButton(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(starts, 1);
    QTest::mouseClick(view->startButton(), Qt::LeftButton);
    EXPECT_EQ(starts, 2);

    // Both switched off: nothing to record, whatever the sources.
    prefs->setUseMic(false);
    prefs->setUseSystem(false);
    EXPECT_FALSE(view->startButton()->isEnabled());
    EXPECT_FALSE(view->sourcesCard()->noteLine(Person::me)->isVisible());
    EXPECT_FALSE(view->sourcesCard()->languagePicker(Person::me)->isVisible());

    // Hidden, the screen stops asking.
    view->hide();
    EXPECT_FALSE(view->refreshTimer()->isActive());
}

TEST_F(Setup, OpenSettingsSaysWhatToDoWithoutSoundSettings)
{
    prefs->setUseMic(true);
    sourceExists = false;
    soundSettingsInstalled = false;
    auto view = makeView();
    view->show();
    settle();
    const QString before = view->sourcesCard()->noteLabel(Person::me)->text();
    QTest::mouseClick(view->sourcesCard()->noteButton(Person::me), Qt::LeftButton);
    EXPECT_EQ(soundSettingsOpened, 1);
    EXPECT_TRUE(view->sourcesCard()->noteLabel(Person::me)->text().startsWith(before));
    EXPECT_TRUE(view->sourcesCard()->noteLabel(Person::me)->text().contains("pavucontrol"));
}

TEST_F(Setup, ProblemLinesFollowTheRecorder)
{
    auto view = makeView();
    view->show();
    EXPECT_EQ(view->problemLines().size(), 0);

    prefs->setUseMic(false);
    prefs->setUseSystem(false);
    recorder->start();
    ASSERT_EQ(view->problemLines().size(), 1);
    EXPECT_EQ(view->problemLines()[0]->text(), L("Hãy bật ít nhất một nguồn âm thanh."));

    prefs->setUseMic(true);
    prefs->setUseSystem(true);
    recorder->start();
    QCoreApplication::processEvents();
    // One line per problem, in the recorder's words and order.
    const auto lines = view->problemLines();
    QStringList texts;
    for (const QLabel* line : lines)
        texts.append(line->text());
    EXPECT_EQ(texts, recorder->problems());
    EXPECT_TRUE(texts.contains(L("Không mở được micro: %@", L("không có thiết bị thu âm"))));
    EXPECT_TRUE(
        texts.contains(L("Không nghe được âm thanh máy: %@", L("máy chủ âm thanh không chạy"))));
    EXPECT_EQ(lines[0]->palette().color(QPalette::WindowText), Theme::Meeting::amber());
}

TEST_F(Setup, EngineNotesPerLanguage)
{
    prefs->setUseMic(true);
    prefs->setUseSystem(true);
    prefs->setMeLang("en-US");
    prefs->setThemLang("vi-VN");
    auto view = makeView();
    view->show();
    // No note before the engine check answers.
    EXPECT_FALSE(view->sourcesCard()->note(Person::them));
    settle();
    EXPECT_EQ(view->state().meKind, SpeechEngineKind::onDevice);
    EXPECT_EQ(view->state().themKind, SpeechEngineKind::unsupported);
    EXPECT_FALSE(view->sourcesCard()->note(Person::me));
    const auto note = view->sourcesCard()->note(Person::them);
    ASSERT_TRUE(note);
    EXPECT_EQ(note->text, speechEngineLabel(SpeechEngineKind::unsupported));
    EXPECT_EQ(note->color, Theme::Meeting::amber());
    EXPECT_FALSE(note->withButton);

    // A missing source takes the note's place, even for an unsupported language.
    sourceExists = false;
    prefs->setMeLang("vi-VN");
    view->refreshState();
    settle();
    EXPECT_EQ(view->state().meKind, SpeechEngineKind::unsupported);
    EXPECT_TRUE(view->sourcesCard()->note(Person::me)->withButton);

    // Changing one person's language checks only that person's engine again.
    engineAsked.clear();
    prefs->setThemLang("en-US");
    settle();
    EXPECT_EQ(engineAsked, QStringList{"en-US"});
    EXPECT_EQ(view->state().themKind, SpeechEngineKind::onDevice);
    EXPECT_EQ(view->state().meKind, SpeechEngineKind::unsupported);
}

TEST_F(Setup, LanguageAndSourceAppPickers)
{
    prefs->setUseMic(true);
    prefs->setUseSystem(true);
    prefs->setMeLang("en-US");
    auto view = makeView();
    SetupSourcesCard& card = *view->sourcesCard();

    auto languages = card.languageItems(Person::me);
    ASSERT_EQ(languages.size(), speechLanguages().size());
    EXPECT_EQ(languages.size(), 26);
    EXPECT_EQ(checkedCount(languages), 1);
    EXPECT_EQ(card.languageLabel(Person::me), speechLanguage("en-US").name);
    for (const PopupItem& i : languages)
        if (i.title == speechLanguage("fr-FR").name)
            i.action();
    EXPECT_EQ(prefs->meLang(), "fr-FR");
    prefs->setThemLang("xx-YY");
    EXPECT_EQ(checkedCount(card.languageItems(Person::them)), 0);

    // Nothing running: only the whole computer's sound, no separator.
    view->show();
    settle();
    EXPECT_EQ(popupTitles(card.sourceAppItems()), QStringList{L("Mọi âm thanh của máy")});
    EXPECT_EQ(card.sourceAppLabel(), L("Mọi âm thanh"));

    const MeetingApp zoom = MeetingApp::all().first();
    const MeetingApp other = MeetingApp::all().last();
    iconApp = zoom.id();
    runningIds = {zoom.id(), other.id()};
    view->refreshState();
    settle();
    auto apps = card.sourceAppItems();
    EXPECT_EQ(
        popupTitles(apps), (QStringList{L("Mọi âm thanh của máy"), "", zoom.name, other.name}));
    EXPECT_TRUE(apps[0].checked);
    EXPECT_TRUE(apps[1].isSeparator);
    apps[2].action();
    EXPECT_EQ(prefs->sourceApp(), zoom.id());
    EXPECT_EQ(card.sourceAppLabel(), zoom.name);
    EXPECT_FALSE(card.sourceAppIcon().isNull());
    apps = card.sourceAppItems();
    EXPECT_FALSE(apps[0].checked);
    EXPECT_TRUE(apps[2].checked);

    // The chosen application stops running: still named, but nothing checked.
    runningIds = {other.id()};
    view->refreshState();
    settle();
    EXPECT_EQ(card.sourceAppLabel(), zoom.name);
    EXPECT_EQ(checkedCount(card.sourceAppItems()), 0);
    // An id the table does not know reads as all sound.
    prefs->setSourceApp("com.example.unknown");
    EXPECT_EQ(card.sourceAppLabel(), L("Mọi âm thanh"));
    EXPECT_TRUE(card.sourceAppIcon().isNull());
    EXPECT_EQ(checkedCount(card.sourceAppItems()), 0);
    card.sourceAppItems()[0].action();
    EXPECT_EQ(prefs->sourceApp(), "");
}

TEST_F(Setup, OptionsWriteAtOnceAndAdvancedClosesOnReturn)
{
    auto view = makeView();
    view->show();
    SetupOptionsCard& options = *view->optionsCard();
    // The title wraps between words: "日本語" is kept whole.
    EXPECT_EQ(options.translateTitle()->text(),
        TextCharacters::keepWordsWhole(L("Dịch song song sang %@", "日本語")));
    QTest::mouseClick(options.translateSwitch(), Qt::LeftButton);
    EXPECT_TRUE(prefs->translateLive());
    EXPECT_TRUE(QSettings(dir.filePath("settings.ini"), QSettings::IniFormat)
                    .value("meeting.translate")
                    .toBool());

    EXPECT_FALSE(options.advancedOptions()->isVisible());
    QTest::mouseClick(options.advancedToggle(), Qt::LeftButton);
    EXPECT_TRUE(options.showMore());
    // The chevron turns down on a spring rather than jumping there.
    EXPECT_LT(options.chevronAngle(), 90);
    EXPECT_TRUE(QTest::qWaitFor([&] { return options.chevronAngle() == 90; }, 10000));
    EXPECT_TRUE(options.advancedOptions()->isVisible());
    QCoreApplication::processEvents(); // lays the opened block out

    const bool echo = prefs->echoCancel();
    EXPECT_EQ(options.echoSwitch()->isChecked(), echo);
    options.echoSwitch()->click(); // below the fold of the scroll area
    EXPECT_EQ(prefs->echoCancel(), !echo);
    QStringList written;
    QObject::connect(prefs.get(), &MeetingPrefs::vocabularyChanged,
        [&](const QString& v) { written.append(v); });
    QTest::keyClicks(options.vocabularyField(), "OKR");
    EXPECT_EQ(written, (QStringList{"O", "OK", "OKR"}));
    EXPECT_EQ(QSettings(dir.filePath("settings.ini"), QSettings::IniFormat)
                  .value("meeting.vocabulary")
                  .toString(),
        "OKR");

    QTest::mouseClick(options.advancedToggle(), Qt::LeftButton);
    EXPECT_FALSE(options.showMore());
    EXPECT_TRUE(QTest::qWaitFor([&] { return options.chevronAngle() == 0; }, 10000));

    // Back to the setup later: closed again, the choices kept.
    QTest::mouseClick(options.advancedToggle(), Qt::LeftButton);
    view->hide();
    view->show();
    EXPECT_FALSE(options.showMore());
    EXPECT_EQ(options.vocabularyField()->text(), "OKR");
    EXPECT_EQ(options.echoSwitch()->isChecked(), !echo);
}

TEST_F(Setup, RecentListShowsTheFiveNewest)
{
    auto view = makeView();
    EXPECT_TRUE(view->recentRows().isEmpty());
    QList<QUuid> ids;
    for (int i = 0; i < 7; ++i) {
        Meeting m;
        m.title = QStringLiteral("Meeting %1").arg(i);
        m.created = QDateTime::currentDateTimeUtc().addSecs(-i * 60);
        ids.append(m.id);
        store->save(m);
    }
    const auto rows = view->recentRows();
    ASSERT_EQ(rows.size(), 5);
    QTest::mouseClick(rows[0], Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], store->meetings().first().id);
}

TEST_F(Setup, TranslationLanguageAndHotKeyFollowTheirSettings)
{
    // The view is made once and kept: later changes must reach it while it lives.
    auto view = makeView();
    view->show();
    QLabel* title = view->optionsCard()->translateTitle();
    EXPECT_EQ(title->text(), TextCharacters::keepWordsWhole(L("Dịch song song sang %@", "日本語")));
    EXPECT_EQ(view->startHotKey(), "Ctrl+Alt+M");

    languageName = QStringLiteral("Deutsch");
    hotKey = QStringLiteral("Alt+Shift+7");
    textsChanged();
    EXPECT_EQ(title->text(), L("Dịch song song sang %@", "Deutsch"));
    EXPECT_EQ(view->startHotKey(), "Alt+Shift+7");

    // A hot key switched off leaves the button without one.
    hotKey.clear();
    textsChanged();
    EXPECT_EQ(view->startHotKey(), QString());
}

#include "app/ShortcutRecorder.h"

#include "core/Shortcuts.h"
#include "support/fake/FakeGlobalHotKeys.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace
{

class ShortcutRecorderTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QSettings settings{dir.filePath(QStringLiteral("Velmoratix.conf")), QSettings::IniFormat};
    Shortcuts shortcuts{settings};
    FakeGlobalHotKeys keys;
    QWidget window;
    ShortcutRecorder* recorder = nullptr;
    QSignalSpy changes{&shortcuts, &Shortcuts::shortcutsChanged};

    void SetUp() override { show(ShortcutAction::quickTranslate); }

    void show(ShortcutAction action)
    {
        delete recorder;
        recorder = new ShortcutRecorder(action, shortcuts, keys, &window);
        window.show();
        recorder->show();
        changes.clear();
    }
    QPushButton* keyCap() { return recorder->findChild<QPushButton*>("keyCap"); }
    QString note() { return recorder->findChild<QLabel*>("note")->text(); }
    bool resetShown() { return recorder->findChild<QToolButton*>("reset")->isVisibleTo(recorder); }
    QString stored()
    {
        return settings.value(ShortcutActions::settingsKey(recorder->action())).toString();
    }
    bool hasStored() { return settings.contains(ShortcutActions::settingsKey(recorder->action())); }
    void listen() { QTest::mouseClick(keyCap(), Qt::LeftButton); }
    // The suspend flags of the change announcements so far.
    QList<bool> announced()
    {
        QList<bool> flags;
        for (const QList<QVariant>& args : changes)
            flags << args.at(0).toBool();
        return flags;
    }
};

} // namespace

TEST_F(ShortcutRecorderTest, AcceptedComboIsSavedBetweenSuspendAndResume)
{
    EXPECT_EQ(keyCap()->text(), "Alt+A");
    EXPECT_FALSE(resetShown());

    listen();
    EXPECT_TRUE(recorder->isRecording());
    EXPECT_EQ(announced(), QList<bool>{true});

    QTest::keyClick(recorder, Qt::Key_K, Qt::AltModifier);
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(stored(), "107:2048");
    EXPECT_EQ(keyCap()->text(), "Alt+K");
    EXPECT_TRUE(resetShown());
    // Suspend once at the start; the save and the end of listening each announce a change.
    EXPECT_EQ(announced(), (QList<bool>{true, false, false}));
}

TEST_F(ShortcutRecorderTest, KeyDecisionTable)
{
    struct Case {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool keepsListening;
        std::optional<QString> stored; // nothing: no value stored
        const char* noteStart; // "": no note
    };
    const char* needsModifier = "Needs Super, Alt or Ctrl";
    for (const Case& c : {
             Case{"plain key", Qt::Key_K, Qt::NoModifier, true, std::nullopt, needsModifier},
             Case{"shift alone", Qt::Key_K, Qt::ShiftModifier, true, std::nullopt, needsModifier},
             Case{"F5 alone", Qt::Key_F5, Qt::NoModifier, false, QString("65474:0"), ""},
             Case{"shift F5", Qt::Key_F5, Qt::ShiftModifier, false, QString("65474:512"), ""},
             Case{"F20 alone", Qt::Key_F20, Qt::NoModifier, true, std::nullopt, needsModifier},
             Case{"super", Qt::Key_J, Qt::MetaModifier, false, QString("106:256"), ""},
             Case{"ctrl shift", Qt::Key_J, Qt::ControlModifier | Qt::ShiftModifier, false,
                 QString("106:4608"), ""},
             Case{"taken", Qt::Key_V, Qt::ShiftModifier | Qt::MetaModifier, true, std::nullopt,
                 "Shift+Super+V is already used for \""},
             Case{"own default", Qt::Key_A, Qt::AltModifier, false, QString("97:2048"), ""},
             Case{"backspace", Qt::Key_Backspace, Qt::NoModifier, false, QString(""), ""},
             Case{"shift delete", Qt::Key_Delete, Qt::ShiftModifier, false, QString(""), ""},
             Case{"ctrl backspace", Qt::Key_Backspace, Qt::ControlModifier, false,
                 QString("65288:4096"), ""},
             Case{"esc", Qt::Key_Escape, Qt::NoModifier, false, std::nullopt, ""},
             Case{"alt esc", Qt::Key_Escape, Qt::AltModifier, false, std::nullopt, ""},
         }) {
        SCOPED_TRACE(c.what);
        settings.clear();
        show(ShortcutAction::quickTranslate);
        listen();
        QTest::keyClick(recorder, c.key, c.modifiers);
        EXPECT_EQ(recorder->isRecording(), c.keepsListening);
        EXPECT_EQ(hasStored() ? std::optional<QString>(stored()) : std::nullopt, c.stored);
        if (*c.noteStart)
            EXPECT_TRUE(note().startsWith(c.noteStart)) << note().toStdString();
        else
            EXPECT_TRUE(note().isEmpty()) << note().toStdString();
        if (c.keepsListening)
            EXPECT_EQ(announced(), QList<bool>{true}); // still suspended
        else
            EXPECT_EQ(announced().last(), false);
    }
}

TEST_F(ShortcutRecorderTest, SwitchedOffShowsOffAndResetStoresTheDefaultExplicitly)
{
    listen();
    QTest::keyClick(recorder, Qt::Key_Backspace);
    EXPECT_EQ(keyCap()->text(), "Off");
    EXPECT_TRUE(resetShown());
    EXPECT_FALSE(shortcuts.allDefault());

    QTest::mouseClick(recorder->findChild<QToolButton*>("reset"), Qt::LeftButton);
    EXPECT_EQ(stored(), "97:2048");
    EXPECT_EQ(keyCap()->text(), "Alt+A");
    EXPECT_FALSE(resetShown());
    EXPECT_FALSE(shortcuts.allDefault());
}

TEST_F(ShortcutRecorderTest, RowSaysWhenAnotherProgramHoldsTheCombo)
{
    const auto shown
        = [this] { return recorder->findChild<QLabel*>("heldElsewhere")->isVisibleTo(recorder); };
    EXPECT_FALSE(shown());
    shortcuts.setHeldElsewhere({ShortcutAction::quickTranslate});
    EXPECT_TRUE(shown());
    EXPECT_EQ(recorder->findChild<QLabel*>("heldElsewhere")->text(),
        "Another program holds this key combination");
    // While a new combo is being chosen the old one's state does not apply.
    listen();
    EXPECT_FALSE(shown());
    QTest::keyClick(recorder, Qt::Key_Backspace);
    EXPECT_FALSE(shown()) << "a switched-off action holds no combo";

    shortcuts.setHeldElsewhere({ShortcutAction::clipboard});
    shortcuts.resetToDefault(ShortcutAction::quickTranslate);
    EXPECT_FALSE(shown()) << "another action's combo";
}

TEST_F(ShortcutRecorderTest, AComboAnotherProgramHoldsIsRefusedAtOnce)
{
    shortcuts.save(ShortcutAction::quickTranslate, {'j', KeyModifier::alt});
    keys.taken.insert('k');
    listen();
    QTest::keyClick(recorder, Qt::Key_K, Qt::AltModifier);
    // Told in the row's own words, and the old combo stays.
    EXPECT_EQ(note(), "Another program holds this key combination");
    EXPECT_TRUE(recorder->findChild<QLabel*>("note")->isVisibleTo(recorder));
    EXPECT_EQ(stored(), "106:2048");
    EXPECT_TRUE(recorder->isRecording());
    // Another combo is still taken.
    QTest::keyClick(recorder, Qt::Key_L, Qt::AltModifier);
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(stored(), "108:2048");
}

TEST_F(ShortcutRecorderTest, RowSaysWhenNoKeyTypesTheStoredCombo)
{
    auto* row = recorder->findChild<QLabel*>("heldElsewhere");
    shortcuts.setNoKeyTypes({ShortcutAction::quickTranslate});
    EXPECT_TRUE(row->isVisibleTo(recorder));
    EXPECT_EQ(row->text(), "No key on this keyboard types this combination");
    shortcuts.setNoKeyTypes({});
    EXPECT_FALSE(row->isVisibleTo(recorder));
}

TEST_F(ShortcutRecorderTest, ListeningEndsOnSecondClickAndWhenTheRowIsHidden)
{
    listen();
    EXPECT_EQ(keyCap()->text(), "Press keys…");
    listen();
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(announced(), (QList<bool>{true, false}));

    listen();
    QTest::keyClick(recorder, Qt::Key_K);
    EXPECT_FALSE(note().isEmpty());
    window.hide();
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(announced().last(), false);
    EXPECT_FALSE(hasStored());

    // Keys reach the window again once listening has ended.
    window.show();
    QSignalSpy more(&shortcuts, &Shortcuts::shortcutsChanged);
    QTest::keyClick(recorder, Qt::Key_K, Qt::AltModifier);
    EXPECT_EQ(more.count(), 0);
    EXPECT_FALSE(hasStored());
}

TEST_F(ShortcutRecorderTest, ModifierPressedAloneWaitsForTheKey)
{
    listen();
    QTest::keyPress(recorder, Qt::Key_Alt, Qt::AltModifier);
    EXPECT_TRUE(recorder->isRecording());
    EXPECT_TRUE(note().isEmpty());
    QTest::keyPress(recorder, Qt::Key_7, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(stored(), "55:2560");
}

// The row listens only while its window has the focus: once the window is deactivated
// (the user turned to another program), listening ends as Esc ends it. The keyboard is let
// go, nothing is stored, and what is typed afterwards never becomes the row's combination.
TEST_F(ShortcutRecorderTest, ListeningEndsWhenTheWindowLosesTheFocus)
{
    shortcuts.save(recorder->action(), KeyCombo{'q', KeyModifier::alt});
    const QString before = stored();
    QApplication::setActiveWindow(&window);
    listen();
    ASSERT_TRUE(recorder->isRecording());
    ASSERT_EQ(QWidget::keyboardGrabber(), keyCap());
    changes.clear();

    QApplication::setActiveWindow(nullptr);
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
    EXPECT_EQ(announced(), (QList<bool>{false}));
    QTest::keyClick(recorder, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(keyCap()->text(), KeyCombo({'q', KeyModifier::alt}).display());
}

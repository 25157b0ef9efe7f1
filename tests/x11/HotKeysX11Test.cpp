#include "app/HotKeyRegistryFixture.h"
#include "app/ShortcutRecorder.h"
#include "platform/KeySynth.h"
#include "platform/ServiceSlot.h"
#include "platform/linux/X11GlobalHotKeys.h"
#include "support/TestSupport.h"
#include "support/X11RoundTrips.h"
#include "x11/DesktopWindows.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

namespace
{

// Shows a widget and waits until it has the keyboard, so that X sends it our keys.
// What a step may take on two busy cores.

// Shown and given the keyboard, as a click on it would: Qt knows it is active, and the X
// server sends it the keys.
void showFocused(QWidget& w)
{
    w.show();
    ASSERT_TRUE(catchUpWithServerTime(w.windowHandle()));
    w.activateWindow();
    ASSERT_TRUE(waitUntil(
        [&] {
            return QApplication::activeWindow() == w.window()
                && keyboardFocusProcess() == QCoreApplication::applicationPid();
        },
        kSlowMs))
        << "window never became active";
}

class HotKeysX11Test : public HotKeyRegistryFixture<X11GlobalHotKeys>
{
protected:
    bool pressFires(const QString& combo, ShortcutAction action)
    {
        fired.clear();
        EXPECT_TRUE(xdotool({"key", combo}));
        return waitUntil([&] { return fired == QList<ShortcutAction>{action}; }, kSlowMs);
    }
    // Presses `combo`, then a key of the test's own grabbed beside the registry's. Both
    // come through the X server and Qt's queue in the order they were pressed, so once
    // the second has arrived the first has fired if it was going to.
    bool pressFiresNothing(const QString& combo)
    {
        if (!markerGrabbed_) {
            markerGrabbed_ = marker_.grab(kMarkerId, 'q',
                                 KeyModifier::control | KeyModifier::alt | KeyModifier::shift)
                == GlobalHotKeys::Grab::grabbed;
            if (!markerGrabbed_) {
                ADD_FAILURE() << "could not grab the marker key";
                return false;
            }
            QObject::connect(&marker_, &GlobalHotKeys::pressed, [this] { markerArrived_ = true; });
        }
        fired.clear();
        markerArrived_ = false;
        EXPECT_TRUE(xdotool({"key", combo, "ctrl+alt+shift+q"}));
        if (!waitUntil([&] { return markerArrived_; }, kSlowMs)) {
            ADD_FAILURE() << "the marker key never arrived after " << combo.toStdString();
            return false;
        }
        return fired.isEmpty();
    }

    // Another X client that grabs Alt with the key typing `keysym`, as a desktop's own
    // shortcut would; nothing when the grab fails. Disconnecting lets go of it.
    xcb_connection_t* grabElsewhere(quint32 keysym)
    {
        xcb_connection_t* other = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(other)) {
            xcb_disconnect(other);
            return nullptr;
        }
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
        xcb_keycode_t keycode = 0;
        for (quint32 code = 8; code < 256 && !keycode; ++code) {
            if (keys.plainKeysym(code) == keysym)
                keycode = xcb_keycode_t(code);
        }
        xcb_generic_error_t* error = keycode ? xcb_request_check(other,
                                         xcb_grab_key_checked(other, 1, root, XCB_MOD_MASK_1,
                                             keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC))
                                             : nullptr;
        if (!keycode || error) {
            free(error);
            xcb_disconnect(other);
            return nullptr;
        }
        return other;
    }

private:
    static constexpr quint32 kMarkerId = 9999;
    X11GlobalHotKeys marker_;
    bool markerGrabbed_ = false;
    bool markerArrived_ = false;
};

// A window of another X client (a text editor, say) that holds the keyboard focus.
class ForeignWindow
{
public:
    ForeignWindow()
        : conn_(xcb_connect(nullptr, nullptr))
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data;
        window_ = xcb_generate_id(conn_);
        xcb_create_window(conn_, XCB_COPY_FROM_PARENT, window_, screen->root, 100, 100, 300, 200, 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_map_window(conn_, window_);
        xcb_flush(conn_);
    }
    ~ForeignWindow() { xcb_disconnect(conn_); }

    // Gives it the focus, once the window manager has put it on the screen.
    bool focus()
    {
        const bool viewable = waitUntil([&] {
            auto* attributes = xcb_get_window_attributes_reply(
                conn_, xcb_get_window_attributes(conn_, window_), nullptr);
            const bool shown = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            free(attributes);
            return shown;
        });
        if (!viewable)
            return false;
        // The window manager may still be handing the focus to the panel the last press
        // opened: ask again for as long as the focus is elsewhere.
        return waitUntil([&] {
            auto* reply = xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr);
            const bool ours = reply && reply->focus == window_;
            free(reply);
            if (!ours) {
                xcb_set_input_focus(conn_, XCB_INPUT_FOCUS_PARENT, window_, XCB_CURRENT_TIME);
                xcb_flush(conn_);
            }
            return ours && QApplication::activeWindow() == nullptr;
        });
    }

private:
    xcb_connection_t* conn_;
    xcb_window_t window_ = XCB_NONE;
};

} // namespace

TEST_F(HotKeysX11Test, EveryDefaultFiresItsAction)
{
    registry.registerHotKeys();
    const QStringList combos = {"alt+d", "shift+super+v", "alt+a", "alt+shift+1", "alt+shift+2",
        "alt+shift+3", "alt+shift+4", "alt+shift+5", "alt+shift+6"};
    for (int i = 0; i < combos.size(); ++i) {
        EXPECT_TRUE(pressFires(combos[i], ShortcutActions::allCases()[i]))
            << combos[i].toStdString();
    }
    // Caps Lock on does not hide a hot key.
    EXPECT_TRUE(xdotool({"key", "Caps_Lock"}));
    EXPECT_TRUE(pressFires("alt+shift+3", ShortcutAction::record));
    EXPECT_TRUE(xdotool({"key", "Caps_Lock"}));
    EXPECT_TRUE(log.isEmpty()) << log.join('\n').toStdString();
}

TEST_F(HotKeysX11Test, SuspendReleasesTheKeysAndAChangeBringsThemBack)
{
    registry.registerHotKeys();
    shortcuts.postSuspend();
    EXPECT_TRUE(pressFiresNothing("alt+shift+1"));
    EXPECT_TRUE(pressFiresNothing("alt+d"));
    shortcuts.postChanged();
    EXPECT_TRUE(pressFires("alt+shift+1", ShortcutAction::captureArea));

    shortcuts.save(ShortcutAction::captureArea, {'k', KeyModifier::control | KeyModifier::alt});
    EXPECT_TRUE(pressFiresNothing("alt+shift+1"));
    EXPECT_TRUE(pressFires("ctrl+alt+k", ShortcutAction::captureArea));
}

TEST_F(HotKeysX11Test, ComboHeldByAnotherClientIsReportedAndSkipped)
{
    // Another X client grabs Alt+D first.
    xcb_connection_t* other = grabElsewhere('d');
    ASSERT_NE(other, nullptr);

    registry.registerHotKeys();
    EXPECT_EQ(registry.registeredID(ShortcutAction::translateSelection), std::nullopt);
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].startsWith("Velmoratix: failed to register hotkey 100 (Alt+D: BadAccess"))
        << log[0].toStdString();
    EXPECT_TRUE(pressFiresNothing("alt+d"));
    EXPECT_TRUE(pressFires("alt+a", ShortcutAction::quickTranslate));

    // Once the other program lets go, the next change takes the combo.
    xcb_disconnect(other);
    shortcuts.postChanged();
    EXPECT_TRUE(pressFires("alt+d", ShortcutAction::translateSelection));
}

TEST(KeySynthX11, CtrlCCopiesTheSelectionOfTheFocusedLineEdit)
{
    QApplication::clipboard()->setText(QStringLiteral("before"));
    QLineEdit edit(QStringLiteral("selected words"));
    showFocused(edit);
    edit.selectAll();

    KeySynth::create()->postCopyKeystroke();
    EXPECT_TRUE(waitUntil(
        [] { return QApplication::clipboard()->text() == QStringLiteral("selected words"); },
        kSlowMs))
        << QApplication::clipboard()->text().toStdString();
}

TEST(KeySynthX11, CommandKeystrokeIsModifierDownKeyDownKeyUpModifierUp)
{
    struct Recorder : QWidget {
        QStringList events;
        void keyPressEvent(QKeyEvent* e) override { record("down", e); }
        void keyReleaseEvent(QKeyEvent* e) override { record("up", e); }
        void record(const char* what, QKeyEvent* e)
        {
            events << QStringLiteral("%1 %2 %3")
                          .arg(what, QKeySequence(e->key()).toString())
                          .arg(e->modifiers() & Qt::ControlModifier ? "ctrl" : "-");
        }
    } w;
    w.setFocusPolicy(Qt::StrongFocus);
    showFocused(w);
    w.setFocus();

    KeySynth::create()->postCommandKeystroke('v', KeyModifier::control);
    ASSERT_TRUE(waitUntil([&] { return w.events.size() >= 4; }, kSlowMs))
        << w.events.join(", ").toStdString();
    // The key goes down and up inside Ctrl; Ctrl's own release leaves no modifier held.
    EXPECT_EQ(w.events.join(", ").toStdString(),
        "down Control ctrl, down V ctrl, up V ctrl, up Control -");
}

TEST(KeySynthX11, WaitsUntilAltIsReleasedAndIgnoresCapsLock)
{
    const auto keys = KeySynth::create();
    KeySynth& synth = *keys;
    EXPECT_TRUE(xdotool({"key", "Caps_Lock"}));
    EXPECT_EQ(synth.heldModifiers(), 0u);
    EXPECT_TRUE(xdotool({"key", "Caps_Lock"}));

    EXPECT_TRUE(xdotool({"keydown", "alt"}));
    EXPECT_EQ(synth.heldModifiers(), KeyModifier::alt);
    QProcess::startDetached(QStringLiteral("sh"), {"-c", "sleep 0.3; xdotool keyup alt"});
    bool ran = false;
    synth.afterModifiersReleased(QDeadlineTimer(5000), [&] { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_TRUE(waitUntil([&] { return ran; }, 3000));
    EXPECT_EQ(synth.heldModifiers(), 0u);
}

TEST_F(HotKeysX11Test, RecorderHearsCombosHeldAnywhereAndKeepsTheUnshiftedKey)
{
    // The recorder's texts name the keys of the shortcuts in use.
    const ServiceSlot<Shortcuts>::Registration registration(shortcuts, "Shortcuts");
    registry.registerHotKeys();
    xcb_connection_t* other = grabElsewhere('k');
    ASSERT_NE(other, nullptr);
    QWidget window;
    auto* recorder = new ShortcutRecorder(ShortcutAction::meeting, shortcuts, keys, &window);
    showFocused(window);
    QTest::mouseClick(recorder->findChild<QPushButton*>("keyCap"), Qt::LeftButton);
    ASSERT_TRUE(recorder->isRecording());
    auto* note = recorder->findChild<QLabel*>("note");

    // Another program's combo reaches the recorder, which refuses it at once.
    EXPECT_TRUE(xdotool({"key", "alt+k"}));
    ASSERT_TRUE(waitUntil([&] { return !note->text().isEmpty(); })) << "no key arrived";
    EXPECT_EQ(note->text(), "Another program holds this key combination");
    EXPECT_TRUE(recorder->isRecording());
    EXPECT_FALSE(settings.contains("shortcut.meeting"));
    xcb_disconnect(other);

    // Alt+Shift+1 is a hot key, but it is released while recording: the recorder hears it.
    EXPECT_TRUE(xdotool({"key", "alt+shift+1"}));
    ASSERT_TRUE(waitUntil([&] { return note->text().startsWith("Alt+Shift+1 "); }))
        << note->text().toStdString();
    EXPECT_TRUE(fired.isEmpty());

    EXPECT_TRUE(xdotool({"key", "alt+shift+7"}));
    ASSERT_TRUE(waitUntil([&] { return !recorder->isRecording(); }));
    EXPECT_EQ(settings.value("shortcut.meeting").toString(), "55:2560");
    // Registered again after recording, with the new combo.
    EXPECT_TRUE(pressFires("alt+shift+7", ShortcutAction::meeting));
}

TEST_F(HotKeysX11Test, PanelThatTakesTheFocusOpensOnEveryPress)
{
    // Like the notch and the translate tab: the hot key opens a window of ours that takes
    // the keyboard while the key is still down, so its release reaches that window.
    QLineEdit panel;
    panel.setWindowFlag(Qt::FramelessWindowHint);
    for (ShortcutAction a : ShortcutActions::allCases()) {
        registry.setHandler(a, [this, a, &panel] {
            fired << a;
            panel.show();
            panel.raise();
            panel.activateWindow();
        });
    }
    registry.registerHotKeys();
    ForeignWindow editor;
    QLineEdit settingsWindow;
    const QList<std::pair<QString, ShortcutAction>> hotKeys = {
        {"shift+super+v", ShortcutAction::clipboard},
        {"alt+a", ShortcutAction::quickTranslate},
        {"alt+d", ShortcutAction::translateSelection},
    };
    for (const auto& [combo, action] : hotKeys) {
        for (int press = 1; press <= 5; ++press) {
            ASSERT_TRUE(editor.focus());
            EXPECT_TRUE(pressFires(combo, action)) << combo.toStdString() << " from the editor, "
                                                   << "press " << press;
            EXPECT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &panel; }));
        }
        panel.hide();
        showFocused(settingsWindow);
        for (int press = 1; press <= 5; ++press) {
            EXPECT_TRUE(pressFires(combo, action)) << combo.toStdString() << " from our window, "
                                                   << "press " << press;
            EXPECT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &panel; }));
            panel.hide();
            showFocused(settingsWindow);
        }
        settingsWindow.hide();
    }
}

// The user starts recording, then turns to a text editor and types there: the editor gets
// every key, Ctrl+S saves its file, and nothing typed there becomes the row's combination.
TEST_F(HotKeysX11Test, RecorderLetsGoOfTheKeyboardWhenTheUserTurnsToAnotherProgram)
{
    const ServiceSlot<Shortcuts>::Registration registration(shortcuts, "Shortcuts");
    registry.registerHotKeys();
    QTemporaryDir files;
    ASSERT_TRUE(files.isValid());
    const QString notes = files.filePath("notes.txt");
    {
        QFile empty(notes);
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    }
    QProcess editor;
    editor.start("mousepad", {"--disable-server", notes});
    ASSERT_TRUE(editor.waitForStarted(kSlowMs));
    const qint64 editorPid = editor.processId();
    ASSERT_TRUE(waitUntil([&] { return keyboardFocusProcess() == editorPid; }, kSlowMs))
        << "the editor never took the focus";
    const QString editorWindow
        = commandOutput("xdotool", {"search", "--onlyvisible", "--pid", QString::number(editorPid)})
              .section('\n', 0, 0);
    ASSERT_FALSE(editorWindow.isEmpty());

    QWidget window;
    window.move(0, 0);
    auto* recorder
        = new ShortcutRecorder(ShortcutAction::translateSelection, shortcuts, keys, &window);
    showFocused(window);
    QTest::mouseClick(recorder->findChild<QPushButton*>("keyCap"), Qt::LeftButton);
    ASSERT_TRUE(recorder->isRecording());

    // As a click on the editor does: the window manager gives it the focus.
    EXPECT_TRUE(xdotool({"windowactivate", editorWindow}));
    EXPECT_TRUE(waitUntil([&] { return !recorder->isRecording(); }, kSlowMs))
        << "still listening after the editor took the focus";
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return keyboardFocusProcess() == editorPid; }, kSlowMs));
    EXPECT_TRUE(xdotool({"type", "--delay", "30", "hello"}));
    EXPECT_TRUE(xdotool({"key", "ctrl+s"}));
    const auto saved = [&] {
        QFile f(notes);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    EXPECT_TRUE(waitUntil([&] { return saved().trimmed() == "hello"; }, kSlowMs))
        << "the editor's file holds '" << saved().constData() << "'";
    EXPECT_FALSE(settings.contains("shortcut.translateSelection"))
        << settings.value("shortcut.translateSelection").toString().toStdString();
    editor.terminate();
    editor.waitForFinished(kSlowMs);
}

#pragma once

#include "clipboard/ClipboardMonitor.h"
#include "clipboard/Pasteboard.h"
#include "core/AppSettings.h"
#include "platform/KeySynth.h"
#include "support/fake/FakeAccessibility.h"
#include "support/fake/FakeAccessibleTree.h"
#include "support/fake/FakeFrontApplication.h"
#include "support/fake/FakeGlobalInputMonitor.h"
#include "support/fake/FakeMainQueue.h"
#include "support/fake/FakePrimarySelection.h"
#include "translate/SelectionReader.h"

#include <QStringList>
#include <QTemporaryDir>
#include <functional>

// Synthetic keys for the selection tests: the test decides what the program in front
// does when it receives Ctrl+C, and which modifiers the user holds.
class ScriptedKeySynth final : public KeySynth
{
public:
    quint32 held = 0;
    int posts = 0;
    int modifierReads = 0;
    std::function<void()> onPost;

    quint32 heldModifiers() override
    {
        ++modifierReads;
        return held;
    }
    bool postCommandKeystroke(quint32, quint32) override
    {
        ++posts;
        if (onPost)
            onPost();
        return true;
    }
};

// Everything the selection code talks to, as doubles: "gedit" in front with one window
// that holds a focused text field, accessibility on, this process's clipboard with a
// history pause counter, settings of its own, and a clock that only the test moves.
struct FakeDesktop {
    static constexpr qint64 kOwnPid = 100;
    static constexpr qint64 kEditorPid = 4242;

    FakeDesktop();

    // What the text field has selected.
    void select(const QString& text) { FakeAccessibleTree::node(field).selection = text; }

    QTemporaryDir dir;
    AppSettings settings;
    FakeAccessibleTree tree;
    FakeAccessibility accessibility;
    FakeFrontApplication front;
    FakePrimarySelection primary;
    ScriptedKeySynth keys;
    Pasteboard pasteboard;
    ClipboardMonitor history;
    FakeMainQueue queue;
    FakeGlobalInputMonitor input;
    SelectionReader reader;
    AxElement window;
    AxElement field;
};

// The developer-log lines written since this object was made.
class LogWatch
{
public:
    LogWatch();
    QStringList lines() const;
    bool contains(const QString& line) const { return lines().contains(line); }

private:
    QString marker_;
};

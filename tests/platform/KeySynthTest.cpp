#include "platform/KeySymbols.h"
#include "support/TestSupport.h"
#include "support/fake/FakeKeySynth.h"

#include <QDeadlineTimer>
#include <QTimer>
#include <gtest/gtest.h>

namespace
{
// How often the synth looks at the held modifiers while it waits.
constexpr int kCheckMs = 20;
} // namespace

TEST(KeySynth, RunsAtOnceWhenNoModifierIsHeld)
{
    FakeKeySynth synth;
    int runs = 0;
    synth.afterModifiersReleased(QDeadlineTimer(800), [&] { ++runs; });
    EXPECT_EQ(runs, 1); // before returning
}

TEST(KeySynth, RunsOnceAtTheReleaseOrAtTheDeadline)
{
    // What held the run back is read at the moment it runs, never from a clock, so a
    // busy machine that fires timers late or early cannot change the verdict.
    struct Case {
        const char* what;
        quint32 held;
        bool letGo;
        int deadlineMs;
    };
    for (const Case& c : {Case{"Alt let go before the deadline", KeyModifier::alt, true, 600000},
             Case{"Shift held past the deadline", KeyModifier::shift, false, 200}}) {
        SCOPED_TRACE(c.what);
        FakeKeySynth synth;
        synth.held = c.held;
        bool letGo = false;
        if (c.letGo) {
            // Let go only once the synth has been seen waiting on the key.
            QTimer* releaser = new QTimer(&synth);
            QObject::connect(releaser, &QTimer::timeout, &synth, [&, releaser] {
                if (synth.modifierReads < 3)
                    return;
                synth.held = 0;
                letGo = true;
                releaser->stop();
            });
            releaser->start(kCheckMs);
        }
        const QDeadlineTimer deadline(c.deadlineMs);
        int runs = 0;
        quint32 heldAtRun = 0;
        bool deadlinePassedAtRun = false;
        synth.afterModifiersReleased(deadline, [&] {
            ++runs;
            heldAtRun = synth.held;
            deadlinePassedAtRun = deadline.hasExpired();
        });
        EXPECT_EQ(runs, 0);
        ASSERT_TRUE(waitUntil([&] { return runs > 0; }, 30000));
        if (c.letGo) {
            EXPECT_TRUE(letGo);
            EXPECT_EQ(heldAtRun, 0u);
            EXPECT_FALSE(deadlinePassedAtRun); // the release ended the wait, not the deadline
        } else {
            EXPECT_EQ(heldAtRun, c.held); // still held: only the deadline could end the wait
            EXPECT_TRUE(deadlinePassedAtRun);
        }
        // It kept looking while it waited, and stopped with the run.
        EXPECT_GE(synth.modifierReads, 2);
        const int reads = synth.modifierReads;
        // A timer of twice the check interval, started after the run, comes after any
        // check that could still be waiting.
        bool later = false;
        QTimer::singleShot(2 * kCheckMs, [&] { later = true; });
        ASSERT_TRUE(waitUntil([&] { return later; }, 10000));
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(synth.modifierReads, reads);
    }
}

TEST(KeySynth, CopyIsCtrlC)
{
    FakeKeySynth synth;
    synth.postCopyKeystroke();
    EXPECT_EQ(synth.posted, (QList<FakeKeySynth::Keystroke>{{'c', KeyModifier::control}}));
}

TEST(Keysym, FromQtKeyGivesLowerCaseKeysyms)
{
    struct Case {
        int qtKey;
        quint32 keysym;
    };
    for (const Case& c : {Case{Qt::Key_A, 'a'}, Case{Qt::Key_Z, 'z'}, Case{Qt::Key_1, '1'},
             Case{Qt::Key_Space, Keysym::space}, Case{Qt::Key_Odiaeresis, 0xf6},
             Case{0x416, 0x01000436}, // Cyrillic Zhe, lower case in the Unicode block
             Case{Qt::Key_F1, Keysym::f1}, Case{Qt::Key_F19, Keysym::f1 + 18},
             Case{Qt::Key_Escape, Keysym::escape}, Case{Qt::Key_Backspace, Keysym::backspace},
             Case{Qt::Key_Delete, Keysym::deleteKey}, Case{Qt::Key_Return, Keysym::returnKey},
             Case{Qt::Key_Backtab, Keysym::tab}, Case{Qt::Key_PageDown, Keysym::pageDown},
             Case{Qt::Key_unknown, 0}}) {
        EXPECT_EQ(Keysym::fromQtKey(c.qtKey), c.keysym) << c.qtKey;
    }
    EXPECT_TRUE(Keysym::isModifier(Keysym::fromQtKey(Qt::Key_Alt)));
    EXPECT_TRUE(Keysym::isModifier(Keysym::fromQtKey(Qt::Key_Meta)));
    EXPECT_TRUE(Keysym::isModifier(0xfe03)); // ISO_Level3_Shift (AltGr)
    EXPECT_FALSE(Keysym::isModifier('a'));
}

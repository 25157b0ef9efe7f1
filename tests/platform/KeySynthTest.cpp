#include "platform/KeySymbols.h"
#include "support/TestSupport.h"
#include "support/fake/FakeKeySynth.h"

#include <QElapsedTimer>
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
    struct Case {
        const char* what;
        quint32 held;
        int releaseAfterMs; // -1: held throughout
        int deadlineMs;
        int earliestMs;
        int latestMs; // generous: timers run late on a busy machine
    };
    for (const Case& c : {Case{"Alt let go in time", KeyModifier::alt, 300, 800, 300, 700},
             Case{"Shift held past the deadline", KeyModifier::shift, -1, 200, 200, 500}}) {
        SCOPED_TRACE(c.what);
        FakeKeySynth synth;
        synth.held = c.held;
        if (c.releaseAfterMs >= 0)
            QTimer::singleShot(c.releaseAfterMs, &synth, [&] { synth.held = 0; });
        QElapsedTimer clock;
        clock.start();
        int runs = 0;
        qint64 ranAfter = -1;
        synth.afterModifiersReleased(QDeadlineTimer(c.deadlineMs), [&] {
            ++runs;
            ranAfter = clock.elapsed();
        });
        EXPECT_EQ(runs, 0);
        ASSERT_TRUE(waitUntil([&] { return runs > 0; }, 2000));
        EXPECT_GE(ranAfter, c.earliestMs);
        EXPECT_LT(ranAfter, c.latestMs);
        // Checks came every 20 ms or so, and stopped with the run.
        EXPECT_GT(synth.modifierReads, c.earliestMs / 40);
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

#include "app/QuitPlan.h"

#include "core/KeptWork.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace
{

bool savingShown()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "SavingAtQuit" && w->isVisible())
            return true;
    return false;
}

} // namespace

// Kept work is waited for as long as it gets on, past the stall period and with "Saving…"
// shown, and its hand-over on the GUI thread still runs; work that makes no progress for
// the stall period is given up, named by its hold. The meter is the test's own: a save that
// gets on writes, a stalled one does not.
TEST(QuitPlan, WaitsForKeptWorkThatGetsOnAndGivesUpOnlyWhatStalls)
{
    for (const bool getsOn : {true, false}) {
        SCOPED_TRACE(getsOn ? "a save that gets on" : "a stalled write");
        KeptWork::Hold hold = KeptWork::hold("saving big.png");
        QuitPlan::Progress meter;
        bool handedOver = false;
        bool sawSaving = false;
        // The save ends, as a hand-over on the GUI thread, well after one stall period.
        QObject round;
        QTimer::singleShot(900, &round, [&] {
            if (getsOn) {
                handedOver = true;
                hold.reset();
            }
        });
        QuitPlan::Waiting waiting;
        waiting.busy = [&] {
            sawSaving = sawSaving || savingShown();
            return KeptWork::isPending();
        };
        waiting.names = [] { return KeptWork::pending(); };
        waiting.progress = [&] {
            if (getsOn)
                ++meter.storageBytes;
            return meter;
        };
        waiting.stallMs = 300;
        waiting.showSavingAfterMs = 100;
        QElapsedTimer took;
        took.start();
        EXPECT_EQ(QuitPlan::finishKeptWork(waiting), getsOn);
        EXPECT_EQ(handedOver, getsOn);
        EXPECT_TRUE(sawSaving);
        EXPECT_FALSE(savingShown());
        if (!getsOn) {
            EXPECT_LT(took.elapsed(), 900);
            EXPECT_EQ(KeptWork::pending(), QStringList{"saving big.png"});
            hold.reset();
        }
        EXPECT_FALSE(KeptWork::isPending());
    }
}

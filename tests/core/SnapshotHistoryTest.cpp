#include "core/SnapshotHistory.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

// A little document whose whole state is one string, edited by a script of events. The
// history is driven the way a document drives it: record() before a change, or
// changed() after one and settle() once the pause is over.
struct Doc {
    std::string text;
    SnapshotHistory<std::string> history;
    qint64 clock = 0;

    Doc(int limit, int pauseMs)
        : history(limit, pauseMs)
    {
    }

    void run(const std::string& script)
    {
        // Steps, separated by spaces:
        //   +x    record, then append x            ~x   append x, report the change
        //   wN    N ms pass; settle if due          [ ]  begin / end a gesture
        //   u r   undo / redo                       S    start comparing here
        size_t i = 0;
        while (i < script.size()) {
            size_t end = script.find(' ', i);
            if (end == std::string::npos)
                end = script.size();
            const std::string step = script.substr(i, end - i);
            i = end + 1;
            if (step.empty())
                continue;
            const std::string arg = step.substr(1);
            switch (step[0]) {
            case '+':
                history.record(text);
                text += arg;
                break;
            case '~':
                text += arg;
                history.changed(clock);
                break;
            case 'w':
                clock += std::stoi(arg);
                if (history.isDue(clock))
                    history.settle(text);
                break;
            case '[':
                history.beginGesture(text);
                break;
            case ']':
                history.endGesture(text);
                break;
            case 'u':
                if (auto previous = history.undo(text))
                    text = *previous;
                break;
            case 'r':
                if (auto next = history.redo(text))
                    text = *next;
                break;
            case 'S':
                history.start(text);
                break;
            default:
                ADD_FAILURE() << "unknown step " << step;
            }
        }
    }
};

struct Case {
    const char* name;
    int limit;
    int pauseMs;
    const char* script;
    const char* text;
    bool canUndo;
    bool canRedo;
    int undoCount;
};

class SnapshotHistoryTable : public ::testing::TestWithParam<Case>
{
};

TEST_P(SnapshotHistoryTable, EndsInTheExpectedState)
{
    const Case& c = GetParam();
    Doc doc(c.limit, c.pauseMs);
    doc.run(c.script);
    EXPECT_EQ(doc.text, c.text);
    EXPECT_EQ(doc.history.canUndo(), c.canUndo);
    EXPECT_EQ(doc.history.canRedo(), c.canRedo);
    EXPECT_EQ(doc.history.undoCount(), c.undoCount);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Steps, SnapshotHistoryTable, ::testing::Values(
    // Recording before each change.
    Case{"NothingRecorded", 10, 0, "u r", "", false, false, 0},
    Case{"UndoTakesBackTheLastChange", 10, 0, "+a +b u", "a", true, true, 1},
    Case{"UndoAllThenRedoAll", 10, 0, "+a +b +c u u u r r r", "abc", true, false, 3},
    Case{"UndoPastTheStartStaysThere", 10, 0, "+a u u u", "", false, true, 0},
    Case{"ANewChangeDropsTheRedoSteps", 10, 0, "+a +b u +c", "ac", true, false, 2},
    Case{"TheOldestFallOffAtTheLimit", 2, 0, "+a +b +c u u u", "a", false, true, 0},
    Case{"RedoRefillsUpToTheLimit", 2, 0, "+a +b +c u u r r", "abc", true, false, 2},
    Case{"AGestureRecordsOnce", 10, 0, "[ +a +b +c ] u", "", false, true, 0},
    Case{"StepsAroundAGestureStayApart", 10, 0, "+a [ +b +c ] +d u u", "a", true, true, 1},
    // Comparing after changes, merged by pause.
    Case{"BeforeStartNothingIsKept", 10, 300, "~a w400 u", "a", false, false, 0},
    Case{"ChangesWithinThePauseAreOneStep", 10, 300, "S ~a w100 ~b w100 ~c w300 u", "", false, true, 0},
    Case{"ChangesAfterAPauseAreTwoSteps", 10, 300, "S ~a w300 ~b w300 u", "a", true, true, 1},
    Case{"NotSettledBeforeThePause", 10, 300, "S ~a w299", "a", false, false, 0},
    Case{"UndoClosesTheOpenStep", 10, 300, "S ~a w300 ~b w10 u", "a", true, true, 1},
    Case{"ARedoStepSurvivesUntilTheNextChangeSettles", 10, 300, "S ~a w300 u ~b w10", "b", false, true, 0},
    Case{"TheNextChangeDropsRedoOnceSettled", 10, 300, "S ~a w300 u ~b w300", "b", true, false, 1},
    Case{"UndoRedoUndoLandsAtTheStart", 10, 300, "S ~a w300 u r u", "", false, true, 0},
    Case{"AChangeThatLeftTheStateAsItWasMakesNoStep", 10, 300, "S ~a w300 ~ w300", "a", true, false, 1},
    Case{"AHeldGestureWaitsPastThePause", 10, 300, "S [ ~a w500 ~b w500 ] u", "", false, true, 0},
    Case{"AGestureClosesTheChangesBeforeIt", 10, 300, "S ~a [ ~b w500 ] u", "a", true, true, 1},
    Case{"UndoEndsAHeldGesture", 10, 300, "S [ ~a w500 u", "", false, true, 0},
    Case{"ComparedStepsKeepTheLimit", 2, 0, "S ~a w0 ~b w0 ~c w0 u u u", "a", false, true, 0}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(SnapshotHistory, StartForgetsEveryStep)
{
    Doc doc(10, 0);
    doc.run("+a +b u S");
    EXPECT_FALSE(doc.history.canUndo());
    EXPECT_FALSE(doc.history.canRedo());
    EXPECT_TRUE(doc.history.isStarted());
    // And compares from the state it was started on.
    doc.run("~c w0 u");
    EXPECT_EQ(doc.text, "a");
}

} // namespace

// The sound server's texts sorted into the kinds the interface names.
#include "platform/AudioCapture.h"

#include <gtest/gtest.h>

TEST(CaptureProblem, TheCapturesTextsAreSortedByKind)
{
    struct Case {
        const char* reason;
        CaptureProblem kind;
    };
    const Case cases[] = {
        {"no sound server: Connection refused", CaptureProblem::noSoundServer},
        {"the sound server's client could not be made", CaptureProblem::noSoundServer},
        {"no input device", CaptureProblem::noInputDevice},
        {"the input alsa_input.usb cannot be recorded: Access denied",
            CaptureProblem::notRecordable},
        {"the output's sound cannot be recorded: No such entity", CaptureProblem::notRecordable},
        {"the sound server went away", CaptureProblem::serverStopped},
        {"recording the output ended: Timeout", CaptureProblem::serverStopped},
        {"something nobody expected", CaptureProblem::other},
        {"", CaptureProblem::other},
    };
    for (const Case& c : cases)
        EXPECT_EQ(captureProblem(QString::fromUtf8(c.reason)), c.kind) << c.reason;
}

#pragma once

#include <QString>

// Why a microphone or the computer's sound could not be recorded, as a phrase of the
// interface language for the recorder's problem lines; the sound server's own text goes
// to the log.
QString captureReasonText(const QString& reason);

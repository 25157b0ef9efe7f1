#pragma once

#include <QString>

// Why a file could not be written, as a short phrase of the interface language to put
// into a sentence such as "Không lưu được: %@". The system's own wording is English and
// stays in the log. A full disk and a used-up quota read as a full disk; a file past
// the largest the disk takes reads as too large.
QString writeFailureText(int osError);

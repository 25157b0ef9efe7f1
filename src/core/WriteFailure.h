#pragma once

#include <QString>

class QFileDevice;

// Why a file could not be written, as a short phrase of the interface language to put
// into a sentence such as "Không lưu được: %@". The system's own wording is English and
// stays in the log.
QString writeFailureText(int osError);
// The same for a file Qt failed to write at `path`: from the kind of its error, and for a
// failed write from what the disk holding the folder has left.
QString writeFailureText(const QFileDevice& file, const QString& path);

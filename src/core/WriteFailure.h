#pragma once

#include <QString>

// Why a file could not be written, as a short phrase of the interface language to put
// into a sentence such as "Không lưu được: %@". The system's own wording is English and
// stays in the log. A full disk and a used-up quota read as a full disk.
QString writeFailureText(int osError);
// Whether the disk that holds `path` (a file, or the folder it goes into) has next to no
// room left: for writers whose error number is lost on the way (an encoder's, a muxer's).
bool isOnFullDisk(const QString& path);

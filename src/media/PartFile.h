#pragma once

// The atomic writer for the media module's writers, which open files by name: FFmpeg
// writes the hidden temporary file beside the destination, and commit() moves the
// finished file into place. Dropped without a commit, it is removed.

#include "core/AtomicFile.h"

#include <filesystem>
#include <string>

class PartFile
{
public:
    // A movie or picture the user saves is visible like any file they make; a file in the
    // private temporary folder stays private.
    explicit PartFile(const std::filesystem::path& destination,
        AtomicFile::Access access = AtomicFile::Access::Visible);
    // False when the temporary file cannot be made.
    bool ok() const { return file_.ok(); }
    const std::string& path() const { return path_; }
    // Moves the finished file over the destination.
    bool commit() { return file_.commit(); }

private:
    AtomicFile file_;
    std::string path_;
};

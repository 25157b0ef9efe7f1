#pragma once

// A file written beside its destination under a hidden temporary name and moved into
// place only once it is complete; dropped without a commit, it is removed. Used only
// inside the media module.

#include <QTemporaryFile>
#include <filesystem>
#include <string>

namespace vx
{

class PartFile
{
public:
    explicit PartFile(const std::filesystem::path& destination);
    // False when the temporary file cannot be made.
    bool ok() const { return m_ok; }
    const std::string& path() const { return m_path; }
    // Moves the finished file over the destination.
    bool commit();

private:
    std::filesystem::path m_destination;
    QTemporaryFile m_file;
    std::string m_path;
    bool m_ok = false;
};

} // namespace vx

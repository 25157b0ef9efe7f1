#include "media/PartFile.h"

#include <QDir>

namespace vx
{

PartFile::PartFile(const std::filesystem::path& destination)
    : m_destination(destination)
{
    const QString folder = QString::fromStdString(destination.parent_path().string());
    m_file.setFileTemplate(
        QDir(folder.isEmpty() ? "." : folder)
            .filePath(
                "." + QString::fromStdString(destination.filename().string()) + ".XXXXXX.part"));
    m_ok = m_file.open();
    m_file.close();
    m_path = m_file.fileName().toStdString();
}

bool PartFile::commit()
{
    // The temporary file is private; the finished file is readable like any saved file.
    m_file.setPermissions(
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    std::error_code error;
    std::filesystem::rename(m_path, m_destination, error);
    if (error)
        return false;
    m_file.setAutoRemove(false);
    return true;
}

} // namespace vx

#include "media/PartFile.h"

#include <QFile>

namespace vx
{

PartFile::PartFile(const std::filesystem::path& destination, AtomicFile::Access access)
    : m_file(QFile::decodeName(destination.string().c_str()), access)
    , m_path(QFile::encodeName(m_file.path()).toStdString())
{
}

} // namespace vx

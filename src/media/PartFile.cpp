#include "media/PartFile.h"

#include <QFile>

PartFile::PartFile(const std::filesystem::path& destination, AtomicFile::Access access)
    : file_(QFile::decodeName(destination.string().c_str()), access)
    , path_(QFile::encodeName(file_.path()).toStdString())
{
}

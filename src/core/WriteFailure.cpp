#include "core/WriteFailure.h"

#include "core/TextLookup.h"

#include <QFileDevice>
#include <QFileInfo>
#include <QStorageInfo>
#include <cerrno>

namespace
{

// Less than this left on the disk after a failed write: the write failed for want of room.
constexpr qint64 kNearlyFullBytes = 1 << 20;

} // namespace

QString writeFailureText(int osError)
{
    switch (osError) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return L("ổ đĩa đã đầy");
    case EACCES:
    case EPERM:
    case EROFS:
        return L("không có quyền ghi vào thư mục này");
    default:
        return L("không ghi được tệp");
    }
}

QString writeFailureText(const QFileDevice& file, const QString& path)
{
    const QFileInfo folder(QFileInfo(path).absolutePath());
    if (file.error() == QFileDevice::PermissionsError || (folder.isDir() && !folder.isWritable()))
        return writeFailureText(EACCES);
    const QStorageInfo disk(folder.absoluteFilePath());
    if (file.error() == QFileDevice::WriteError && disk.isValid()
        && disk.bytesAvailable() < kNearlyFullBytes)
        return writeFailureText(ENOSPC);
    return writeFailureText(0);
}

#include "core/WriteFailure.h"

#include "core/TextLookup.h"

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

bool isOnFullDisk(const QString& path)
{
    QFileInfo where(path);
    // The nearest folder that is there: a file that was never made says nothing.
    while (!where.exists() && where.absolutePath() != where.absoluteFilePath())
        where = QFileInfo(where.absolutePath());
    const QStorageInfo disk(where.absoluteFilePath());
    return disk.isValid() && disk.bytesAvailable() < kNearlyFullBytes;
}

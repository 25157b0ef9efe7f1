#include "core/WriteFailure.h"

#include "core/TextLookup.h"

#include <cerrno>

QString writeFailureText(int osError)
{
    switch (osError) {
    case ENOSPC:
    case EDQUOT:
        return L("ổ đĩa đã đầy");
    // Past the largest file the disk's file system holds (4 GiB on FAT32), or a size
    // limit of the process: the disk may have plenty of room.
    case EFBIG:
        return L("tệp quá lớn so với ổ đĩa này");
    case EACCES:
    case EPERM:
    case EROFS:
        return L("không có quyền ghi vào thư mục này");
    default:
        return L("không ghi được tệp");
    }
}

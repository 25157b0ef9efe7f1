#pragma once

// Why writing a file failed, beyond the words kept for the log.
struct FileFailure {
    // The system's error number of the first read or write of the file that failed
    // (ENOSPC, EFBIG, EACCES…); 0 when the failure was not the file's.
    int osError = 0;
    // The caller's stop made it fail.
    bool stopped = false;
};

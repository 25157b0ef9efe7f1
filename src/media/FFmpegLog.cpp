#include "media/FFmpegLog.h"

#include "core/DebugLog.h"

#include <QString>
#include <cstdarg>
#include <mutex>

extern "C" {
#include <libavutil/log.h>
}

namespace
{

void toProgramLog(void* context, int level, const char* format, va_list arguments)
{
    if (level > AV_LOG_WARNING)
        return;
    // The prefix ("[aac @ 0x…]") is kept per thread: a message may come in pieces.
    thread_local int printPrefix = 1;
    char line[1024];
    va_list copy;
    va_copy(copy, arguments);
    const int written
        = av_log_format_line2(context, level, format, copy, line, sizeof line, &printPrefix);
    va_end(copy);
    if (written < 0)
        return;
    const QString text = QString::fromUtf8(line).trimmed();
    if (!text.isEmpty())
        debugLog(QStringLiteral("ffmpeg: ") + text);
}

} // namespace

namespace FFmpegLog
{

void routeToProgramLog()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(toProgramLog); });
}

} // namespace FFmpegLog

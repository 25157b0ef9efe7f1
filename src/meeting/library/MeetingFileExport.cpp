#include "meeting/library/MeetingFileExport.h"

#include "core/AtomicFile.h"
#include "meeting/library/MeetingTextExport.h"

namespace MeetingFileExport
{

QString fileExtension(MeetingExportFormat format)
{
    switch (format) {
    case MeetingExportFormat::md:
        return QStringLiteral("md");
    case MeetingExportFormat::txt:
        return QStringLiteral("txt");
    case MeetingExportFormat::srt:
        return QStringLiteral("srt");
    case MeetingExportFormat::m4a:
        break;
    }
    return QStringLiteral("m4a");
}

QString proposedFileName(const Meeting& meeting, MeetingExportFormat format)
{
    QString name = MeetingTextExport::oneLine(meeting.title);
    name.replace(u'/', u'-').replace(u':', u'.');
    return name + u'.' + fileExtension(format);
}

bool writeText(const Meeting& meeting, MeetingExportFormat format, const QString& path)
{
    QString text;
    switch (format) {
    case MeetingExportFormat::md:
        text = MeetingTextExport::markdownMinutes(meeting, true);
        break;
    case MeetingExportFormat::txt:
        text = MeetingTextExport::plainTranscript(meeting);
        break;
    case MeetingExportFormat::srt:
        text = MeetingTextExport::srtTranscript(meeting);
        break;
    case MeetingExportFormat::m4a:
        return false;
    }
    return AtomicFile::write(path, text.toUtf8(), AtomicFile::Access::Visible);
}

} // namespace MeetingFileExport

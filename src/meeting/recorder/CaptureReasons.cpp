#include "meeting/recorder/CaptureReasons.h"

#include "core/TextLookup.h"
#include "platform/AudioCapture.h"

#include <QtDebug>

QString captureReasonText(const QString& reason)
{
    qWarning().noquote() << "audio capture:" << reason;
    switch (captureProblem(reason)) {
    case CaptureProblem::noSoundServer:
        return L("máy chủ âm thanh không chạy");
    case CaptureProblem::noInputDevice:
        return L("không có thiết bị thu âm");
    case CaptureProblem::notRecordable:
        return L("thiết bị này không cho ghi âm");
    case CaptureProblem::serverStopped:
        return L("máy chủ âm thanh đã dừng");
    case CaptureProblem::other:
        break;
    }
    return L("không rõ");
}

#include "capture/CaptureItem.h"

#include "capture/CaptureCoordinator.h"
#include "capture/RecordingState.h"
#include "core/Shortcuts.h"
#include "core/TextLookup.h"

#include <QPointer>

namespace
{

// The dark interface's named colours.
const QColor kWhite(Qt::white);
const QColor kRed(0xff, 0x45, 0x3a);
const QColor kPurple(0xbf, 0x5a, 0xf2);
const QColor kCyan(0x64, 0xd2, 0xff);
const QColor kOrange(0xff, 0x9f, 0x0a);
const QColor kPink(0xff, 0x37, 0x5f);

// A stored combo that does not parse switches the key off, so the line stays blank.
QString keyText(const Shortcuts& shortcuts, ShortcutAction action)
{
    const auto combo = shortcuts.combo(action);
    return combo ? combo->display() : QString();
}

CaptureItem quick(const CaptureActions& actions, const char* id, const char* symbol,
    const QString& title, const QString& subtitle, const QColor& tint, QuickAction mode)
{
    auto area = actions.captureArea;
    return {QString::fromLatin1(id), QString::fromLatin1(symbol), title, subtitle, QString(), tint,
        [area, mode] {
            if (area)
                area(mode);
        }};
}

} // namespace

CaptureActions CaptureActions::forCoordinator(
    CaptureCoordinator& coordinator, RecordingState& recording, std::function<void()> open)
{
    QPointer<CaptureCoordinator> c(&coordinator);
    QPointer<RecordingState> r(&recording);
    CaptureActions a;
    a.captureArea = [c](QuickAction mode) {
        if (c && c->passPermissionGate())
            c->captureArea(mode);
    };
    a.captureFullScreen = [c] {
        if (c)
            c->captureFullScreen();
    };
    a.captureText = [c] {
        if (c && c->passPermissionGate())
            c->captureText();
    };
    a.toggleRecording = [r](bool area) {
        if (r)
            r->toggleRecording(area);
    };
    a.stopRecording = [r] {
        if (r)
            r->stopRecording();
    };
    a.openImageOrVideo = std::move(open);
    return a;
}

namespace CaptureItems
{

QList<CaptureItem> captureItems(const CaptureActions& a, const Shortcuts& shortcuts)
{
    auto area = a.captureArea;
    return {
        {QStringLiteral("area"), QStringLiteral("plus.viewfinder"), L("Chụp vùng"),
            L("Kéo chọn một phần màn hình"), keyText(shortcuts, ShortcutAction::captureArea),
            kWhite,
            [area] {
                if (area)
                    area(QuickAction::none);
            }},
        {QStringLiteral("full"), QStringLiteral("macwindow"), L("Toàn màn hình"),
            L("Chụp cả màn hình đang dùng"), keyText(shortcuts, ShortcutAction::captureFull),
            kWhite, a.captureFullScreen},
        {QStringLiteral("text"), QStringLiteral("text.viewfinder"), L("Lấy chữ"),
            L("Chọn vùng, chữ vào clipboard"), keyText(shortcuts, ShortcutAction::captureText),
            kWhite, a.captureText},
    };
}

QList<CaptureItem> recordItems(
    const CaptureActions& a, const Shortcuts& shortcuts, const RecordingState& recording)
{
    const QString recordKey = keyText(shortcuts, ShortcutAction::record);
    if (recording.isRecording())
        return {{QStringLiteral("stop"), QStringLiteral("stop.circle.fill"), L("Dừng quay"),
            L("Lưu và mở trình sửa video"), recordKey, kRed, a.stopRecording}};
    auto toggle = a.toggleRecording;
    return {
        {QStringLiteral("recarea"), QStringLiteral("record.circle"), L("Quay vùng"),
            L("Quay một phần màn hình"), recordKey, kRed,
            [toggle] {
                if (toggle)
                    toggle(true);
            }},
        {QStringLiteral("recfull"), QStringLiteral("rectangle.inset.filled.badge.record"),
            L("Quay màn hình"), L("Có tự zoom theo cú click"), QString(), kRed,
            [toggle] {
                if (toggle)
                    toggle(false);
            }},
    };
}

QList<CaptureItem> quickItems(const CaptureActions& a)
{
    return {
        quick(a, "q-bg", "rectangle.inset.filled", L("Chụp & thay nền"),
            L("Ảnh đặt trên nền gradient đẹp"), kPurple, QuickAction::backdrop),
        quick(a, "q-tr", "character.bubble", L("Chụp & dịch"), L("Dịch chữ, phủ ngay lên ảnh"),
            kCyan, QuickAction::translate),
        quick(a, "q-redact", "eye.slash", L("Chụp & che"), L("Tự che email, SĐT, khuôn mặt"),
            kOrange, QuickAction::redact),
        quick(a, "q-steps", "1.circle", L("Chụp & đánh số"), L("Hướng dẫn từng bước"), kPink,
            QuickAction::counter),
    };
}

CaptureItem openItem(const CaptureActions& a)
{
    return {QStringLiteral("open"), QStringLiteral("folder"), L("Mở ảnh / video…"),
        L("Sửa tệp có sẵn"), QString(), kWhite, a.openImageOrVideo};
}

} // namespace CaptureItems

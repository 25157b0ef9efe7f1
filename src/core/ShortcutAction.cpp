#include "core/ShortcutAction.h"

#include "core/TextLookup.h"

namespace
{

struct ActionInfo {
    ShortcutAction action;
    const char* raw;
    const char* title;
    KeyCombo defaultCombo;
};

constexpr quint32 kAlt = KeyModifier::alt;
constexpr quint32 kAltShift = KeyModifier::alt | KeyModifier::shift;

const ActionInfo kActions[] = {
    {ShortcutAction::translateSelection, "translateSelection", "Dịch đoạn đang bôi đen",
        {'d', kAlt}},
    {ShortcutAction::clipboard, "clipboard", "Mở/đóng lịch sử clipboard trên bảng đầu màn hình",
        {'v', KeyModifier::shift | KeyModifier::super}},
    {ShortcutAction::quickTranslate, "quickTranslate", "Mở ô dịch nhanh", {'a', kAlt}},
    {ShortcutAction::captureArea, "captureArea", "Chụp vùng màn hình", {'1', kAltShift}},
    {ShortcutAction::captureFull, "captureFull", "Chụp toàn màn hình", {'2', kAltShift}},
    {ShortcutAction::record, "record", "Quay màn hình / dừng quay", {'3', kAltShift}},
    {ShortcutAction::captureText, "captureText", "Lấy chữ trên màn hình (OCR)", {'4', kAltShift}},
    {ShortcutAction::captureBar, "captureBar", "Thanh chụp & quay", {'5', kAltShift}},
    {ShortcutAction::meeting, "meeting", "Ghi biên bản cuộc họp / kết thúc", {'6', kAltShift}},
};

const ActionInfo& info(ShortcutAction action)
{
    return kActions[int(action)];
}

} // namespace

const QList<ShortcutAction>& ShortcutActions::allCases()
{
    static const QList<ShortcutAction> list = [] {
        QList<ShortcutAction> all;
        for (const ActionInfo& a : kActions)
            all.append(a.action);
        return all;
    }();
    return list;
}

QString ShortcutActions::rawValue(ShortcutAction action)
{
    return QString::fromLatin1(info(action).raw);
}

std::optional<ShortcutAction> ShortcutActions::fromRawValue(const QString& raw)
{
    for (const ActionInfo& a : kActions) {
        if (raw == QLatin1String(a.raw))
            return a.action;
    }
    return std::nullopt;
}

QString ShortcutActions::title(ShortcutAction action)
{
    return L(info(action).title);
}

KeyCombo ShortcutActions::defaultCombo(ShortcutAction action)
{
    return info(action).defaultCombo;
}

QString ShortcutActions::settingsKey(ShortcutAction action)
{
    return QStringLiteral("shortcut.") + rawValue(action);
}

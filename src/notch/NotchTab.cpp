#include "notch/NotchTab.h"

#include "core/TextLookup.h"

namespace NotchTabs
{

const QList<NotchTab>& allCases()
{
    static const QList<NotchTab> tabs = {NotchTab::clipboard, NotchTab::pinned, NotchTab::notes,
        NotchTab::translate, NotchTab::capture, NotchTab::meeting};
    return tabs;
}

QString rawValue(NotchTab tab)
{
    switch (tab) {
    case NotchTab::clipboard:
        return QStringLiteral("clipboard");
    case NotchTab::pinned:
        return QStringLiteral("pinned");
    case NotchTab::notes:
        return QStringLiteral("notes");
    case NotchTab::translate:
        return QStringLiteral("translate");
    case NotchTab::capture:
        return QStringLiteral("capture");
    case NotchTab::meeting:
        return QStringLiteral("meeting");
    }
    return {};
}

std::optional<NotchTab> fromRawValue(const QString& raw)
{
    for (NotchTab tab : allCases()) {
        if (rawValue(tab) == raw)
            return tab;
    }
    return std::nullopt;
}

QString title(NotchTab tab)
{
    switch (tab) {
    case NotchTab::clipboard:
        return L("Clipboard");
    case NotchTab::pinned:
        return L("Đã ghim");
    case NotchTab::notes:
        return L("Ghi chú");
    case NotchTab::translate:
        return L("Dịch");
    case NotchTab::capture:
        return L("Chụp");
    case NotchTab::meeting:
        return L("Họp");
    }
    return {};
}

} // namespace NotchTabs

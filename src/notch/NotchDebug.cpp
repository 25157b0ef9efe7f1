#include "notch/NotchDebug.h"

#include "core/DebugInterpreter.h"
#include "notch/NotchController.h"
#include "notch/NotchTab.h"
#include "translate/TranslateController.h"

namespace NotchDebug
{

void addCommands(DebugInterpreter& commands, std::function<NotchController*()> notch,
    std::function<TranslateController*()> popup)
{
    commands.add(QStringLiteral("notch"), [notch](const QString& tab) {
        if (NotchController* controller = notch())
            controller->expand(
                NotchTabs::fromRawValue(tab).value_or(NotchTab::clipboard), true, false);
    });
    commands.add(QStringLiteral("translate"), [notch](const QString& text) {
        if (NotchController* controller = notch())
            controller->showTranslate(text);
    });
    commands.add(QStringLiteral("collapse"), [notch, popup](const QString&) {
        if (NotchController* controller = notch())
            controller->collapse();
        if (TranslateController* translate = popup())
            translate->close();
    });
}

} // namespace NotchDebug

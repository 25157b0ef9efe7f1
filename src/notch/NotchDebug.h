#pragma once

#include <functional>

class DebugInterpreter;
class NotchController;
class TranslateController;

// Debug commands of the notch.
namespace NotchDebug
{

// "notch" opens the notch on the tab the argument names (the clipboard for any other),
// kept open; "translate" shows the argument on the translate tab; "collapse" folds the
// notch and closes the translation popup. `notch` and `popup` give them once they are made
// and nothing before, when the commands do nothing.
void addCommands(DebugInterpreter& commands, std::function<NotchController*()> notch,
    std::function<TranslateController*()> popup);

} // namespace NotchDebug

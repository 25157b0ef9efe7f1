#pragma once

#include <functional>

class CaptureCoordinator;
class DebugInterpreter;
class QObject;

// Debug commands of the capture flows.
namespace CaptureDebug
{

// "capturebar" runs `showBar`; "capreq" asks for screen access; "fullshot", "recfull"
// and "recstop" take a screenshot, start and stop a full-screen recording; "editor"
// opens an image file in the editor; "lastcapture" writes the picture the editor was
// last handed as a PNG only its owner may read, at the given path, and logs the path
// once written. Results of background work go to `context` while it lives.
void addCommands(DebugInterpreter& commands, CaptureCoordinator& capture,
    std::function<void()> showBar, QObject* context);

} // namespace CaptureDebug

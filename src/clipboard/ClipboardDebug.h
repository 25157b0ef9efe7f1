#pragma once

class ClipboardStore;
class DebugInterpreter;

// Debug commands of the clipboard history.
namespace ClipboardDebug
{

// "remove" drops every clip whose search text holds the argument, case-sensitively; an
// empty argument does nothing.
void addCommands(DebugInterpreter& commands, ClipboardStore& store);

} // namespace ClipboardDebug

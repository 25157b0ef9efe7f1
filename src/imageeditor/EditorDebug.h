#pragma once

#include <QString>

class DebugInterpreter;

class EditorWindowController;

// Debug commands that work on the front editor; with no editor open they do nothing.
namespace EditorDebug
{

// Adds the twelve sample annotations in one undo step, switches the backdrop on and
// writes the picture as a PNG to `path`.
void runDemoAnnotations(EditorWindowController& editors, const QString& path);

// `argument` is names joined by "+", then optionally a comma and a PNG path: runs each
// smart action in turn, waiting for the one before to finish, logs the state after each
// and writes the picture at the end when a path was given.
void applyActions(EditorWindowController& editors, const QString& argument);

// The commands "annotate" (runDemoAnnotations) and "annotsmart" (applyActions).
void addCommands(DebugInterpreter& commands, EditorWindowController& editors);

} // namespace EditorDebug

#pragma once

class QWindow;

// Qt's key input on X11 builds part of itself on the first key that reaches a text
// field: the compose input context then reads and parses the locale's whole table of
// compose sequences, which holds that first key up for tens of milliseconds (a tenth of a
// second on a busy machine). Called once a text field of `window` has the focus, this
// sends the window one key that maps to nothing (no text, no action), so that the table
// is built while the window opens and the first key the user types is answered at once.
// Main thread only.
namespace KeyInputWarmUp
{

// Sends the key; true once it has gone out. Only the first call that can send does:
// nothing is sent, and false returned, after that, where there is no X server, or when
// the keyboard has no key that maps to nothing.
bool run(QWindow* window);

} // namespace KeyInputWarmUp

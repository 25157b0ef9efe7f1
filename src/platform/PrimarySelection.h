#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// Who holds the PRIMARY selection (the text last selected with the mouse in any program,
// served by that program on request) and when it last changed hands.
struct PrimaryOwner {
    bool present = false;
    // Held by this program.
    bool ours = false;
    // Held by the program whose window is active.
    bool ofActiveWindow = false;
    // When the selection last changed hands since we began watching, in the display
    // server's milliseconds.
    std::optional<quint32> changedAt;
};

// The X11 PRIMARY selection. Main thread only.
class PrimarySelection
{
public:
    using TextDone = std::function<void(const std::optional<QString>& text)>;

    virtual ~PrimarySelection() = default;
    static PrimarySelection& shared();
    // The implementation for this system. The services object makes the one instance
    // and owns it; shared() finds it.
    static std::unique_ptr<PrimarySelection> create();

    virtual PrimaryOwner owner() = 0;
    // Asks the owner for the selected text and hands it to `done`, on the main thread,
    // unless `context` is gone by then: nothing when there is none, it is no text, or the
    // owner does not answer within `timeoutMs`. The main thread goes on meanwhile.
    virtual void readText(int timeoutMs, QObject* context, TextDone done) = 0;

    // A paste from this selection (xterm's Shift+Insert) makes the clip the selection for a
    // moment; the user's own selection is given back once the program pasted into has
    // read it. keepForPaste() reads the text selected now, ahead of the paste; while an
    // earlier paste's selection is still out, what that one kept stays.
    virtual void keepForPaste() = 0;
    // The clip has just been made the selection for a paste into `window` (any program's
    // request counts where there is none). Once that program has been answered, the text
    // kept is selected again, or the selection let go where there was none (the clip stays
    // selected where what was selected could not be kept as text); as well when
    // no request comes within a few seconds. A selection another program takes meanwhile
    // is left alone.
    virtual void lentForPaste(std::optional<quint32> window) = 0;
    // The paste was not made: what was kept is given back now, if the clip was lent.
    virtual void pasteDropped() = 0;
};

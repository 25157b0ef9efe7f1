#pragma once

#include <QString>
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
    virtual ~PrimarySelection() = default;
    static PrimarySelection& shared();
    // The implementation for this system. The services object makes the one instance
    // and owns it; shared() finds it.
    static std::unique_ptr<PrimarySelection> create();

    virtual PrimaryOwner owner() = 0;
    // The selected text, or nothing when there is none, it is no text, or the owner does
    // not answer within `timeoutMs`.
    virtual std::optional<QString> text(int timeoutMs) = 0;
};

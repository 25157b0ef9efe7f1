#include "translate/PopupState.h"

void PopupState::setPinned(bool pinned)
{
    if (pinned_ == pinned)
        return;
    pinned_ = pinned;
    emit pinnedChanged(pinned);
}

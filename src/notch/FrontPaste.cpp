#include "notch/FrontPaste.h"

#include "core/MainQueue.h"
#include "platform/KeySymbols.h"
#include "platform/KeySynth.h"
#include "translate/SelectionLists.h"

namespace
{

constexpr quint32 kInsertKeysym = 0xff63;

} // namespace

FrontPaste::Keys FrontPaste::keysFor(const QStringList& programNames)
{
    Keys keys = Keys::ctrlV;
    for (const QString& name : programNames) {
        if (SelectionLists::pastesSelection(name))
            return Keys::shiftInsert;
        if (SelectionLists::isTerminal(name))
            keys = Keys::ctrlShiftV;
    }
    return keys;
}

FrontPaste::FrontPaste(KeySynth& keys, WindowFocus& focus, MainQueue& queue, QObject* parent)
    : QObject(parent)
    , keys_(keys)
    , focus_(focus)
    , queue_(queue)
    , check_(queue, this)
{
}

void FrontPaste::start(std::optional<WindowFocus::WindowId> target, Deliver deliver)
{
    target_ = target;
    deliver_ = std::move(deliver);
    firstCheck_.reset();
    if (target_)
        focus_.requestActivation(*target_);
    check_.start(kFirstCheckMs, [this] { check(); });
}

void FrontPaste::check()
{
    if (!firstCheck_)
        firstCheck_ = queue_.now();
    const qint64 waited = queue_.now() - *firstCheck_;
    const bool keysUp = (keys_.heldModifiers() & KeyModifier::all) == 0 || waited >= kWaitMs;
    // The focus is asked for only once the keys are up, as the paste then follows at once.
    const bool focused = keysUp && (!target_ || focus_.hasKeyboardFocus(*target_));
    if (!keysUp || (!focused && waited < kFocusWaitMs)) {
        check_.start(kCheckIntervalMs, [this] { check(); });
        return;
    }
    firstCheck_.reset();
    const Deliver deliver = std::exchange(deliver_, nullptr);
    if (!focused) {
        emit undelivered();
        return;
    }
    const std::optional<WindowFocus::WindowId> window = target_ ? target_ : focus_.activeWindow();
    const Keys keys = window ? keysFor(focus_.programNames(*window)) : Keys::ctrlV;
    if (deliver)
        deliver(keys);
    bool made = false;
    switch (keys) {
    case Keys::ctrlV:
        // Inside our own windows ⌘ is Ctrl, and so is the paste of every other program.
        made = keys_.postCommandKeystroke('v', KeyModifier::control);
        break;
    case Keys::ctrlShiftV:
        made = keys_.postCommandKeystroke('v', KeyModifier::control | KeyModifier::shift);
        break;
    case Keys::shiftInsert:
        made = keys_.postCommandKeystroke(kInsertKeysym, KeyModifier::shift);
        break;
    }
    if (made)
        emit posted();
    else
        emit undelivered();
}

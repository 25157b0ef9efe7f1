#include "app/SelectionActions.h"

#include "core/AppSettings.h"
#include "core/DebugInterpreter.h"
#include "core/DebugLog.h"
#include "core/MainQueue.h"
#include "core/TextCharacters.h"
#include "platform/FrontApplication.h"
#include "translate/SelectionLists.h"
#include "translate/SelectionMonitor.h"
#include "translate/SelectionReader.h"

#include <QPointer>

namespace
{

// A Shift tap may copy only this soon after a mouse selection gesture: later, whatever
// is selected is probably not what the user means.
constexpr qint64 kRecentGestureMs = 90000;
constexpr int kMaxShiftTapCharacters = 5000;

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

SelectionActions::SelectionActions(Services services, QObject* parent)
    : QObject(parent)
    , s_(std::move(services))
{
}

void SelectionActions::addCommands(DebugInterpreter& commands)
{
    commands.add(QStringLiteral("selection"), [this](const QString&) { translateSelection(); });
    commands.add(QStringLiteral("shift"), [this](const QString&) { handleShiftTap(); });
    commands.add(QStringLiteral("readsel"), [this](const QString&) {
        QPointer<SelectionActions> weak(this);
        s_.reader.readSelectedText(
            true, false, s_.mouseLocation(), [weak](const std::optional<QString>& text) {
                if (weak)
                    weak->finishDebugReadSelection(text);
            });
    });
}

QString SelectionActions::frontId()
{
    return SelectionReader::frontAppName(s_.front);
}

void SelectionActions::show(const QString& text, QPoint at)
{
    s_.target.showPopup(text, at);
}

void SelectionActions::translateSelection()
{
    const QPoint at = s_.mouseLocation();
    QPointer<SelectionActions> self(this);
    s_.reader.readSelectedText(
        true, true, QPoint(), [self, at](const std::optional<QString>& text) {
            if (self)
                self->translateSelection(text, at);
        });
}

void SelectionActions::translateSelection(const std::optional<QString>& text, QPoint at)
{
    const QString trimmed = text.value_or(QString()).trimmed();
    if (!trimmed.isEmpty()) {
        show(trimmed, at);
        return;
    }
    s_.target.openTranslateTab();
}

void SelectionActions::handleShiftTap()
{
    const auto front = s_.front.current();
    debugLog(QStringLiteral("shiftTap enabled=%1/%2 front=%3")
                 .arg(boolText(s_.settings.shiftTapTranslate()),
                     boolText(s_.settings.selectionTranslateEnabled()), frontId()));
    if (!s_.settings.shiftTapTranslate() || !s_.settings.selectionTranslateEnabled())
        return;
    if (front && front->pid == s_.ownPid)
        return;
    if (front && SelectionLists::isSecure(front->id))
        return;
    if (front && front->isListedIn(s_.settings.excludedBundleIDs()))
        return;
    if (s_.target.openPendingBubble())
        return;

    const QPoint at = s_.mouseLocation();
    const bool allowCopy = s_.queue.now() - s_.monitor.lastGestureAt() < kRecentGestureMs;
    QPointer<SelectionActions> self(this);
    s_.reader.readSelectedText(
        allowCopy, true, QPoint(), [self, allowCopy, at](const std::optional<QString>& text) {
            if (self)
                self->handleShiftTapRead(text, allowCopy, at);
        });
}

void SelectionActions::handleShiftTapRead(
    const std::optional<QString>& text, bool allowCopy, QPoint at)
{
    const QString trimmed = text.value_or(QString()).trimmed();
    debugLog(QStringLiteral("shiftTap read: '%1' fallback=%2")
                 .arg(TextCharacters::first(trimmed, 40), boolText(allowCopy)));
    // Unlike the hot key, a tap that finds nothing stays silent.
    if (!trimmed.isEmpty() && TextCharacters::count(trimmed) <= kMaxShiftTapCharacters)
        show(trimmed, at);
}

void SelectionActions::finishDebugReadSelection(const std::optional<QString>& text)
{
    debugLog(
        QStringLiteral("readsel in %1 -> '%2'")
            .arg(frontId(), TextCharacters::first(text.value_or(QStringLiteral("<nil>")), 50)));
    if (text && !text->isEmpty())
        show(*text, s_.mouseLocation());
}

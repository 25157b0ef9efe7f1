#include "clipboard/ClipboardDebug.h"

#include "clipboard/ClipboardStore.h"
#include "core/DebugInterpreter.h"

namespace ClipboardDebug
{

void addCommands(DebugInterpreter& commands, ClipboardStore& store)
{
    commands.add(QStringLiteral("remove"), [&store](const QString& text) {
        // Every text contains the empty text: an empty argument would wipe the history.
        if (text.isEmpty())
            return;
        QList<ClipItem> matching;
        for (const ClipItem& clip : store.items()) {
            if (clip.searchText().contains(text, Qt::CaseSensitive))
                matching.append(clip);
        }
        for (const ClipItem& clip : matching)
            store.remove(clip);
    });
}

} // namespace ClipboardDebug

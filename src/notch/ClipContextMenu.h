#pragma once

#include "clipboard/ClipItem.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class ClipboardStore;
class NotchModel;
class NotesStore;
class Pasteboard;
class QMenu;
class QWidget;
class Workspace;
struct TextTransform;

// The menu of a clip card's right click: paste or copy it, copy it as plain text,
// translate it, copy the text found in an image, convert it with the text tools, search
// the web for it, open its link, copy a one-time code in it, show its file, open its
// image, go to the program it came from, pin, name, save to notes and delete. Which
// items show depends on the clip. Confirmations appear as the panel's flash line.
class ClipContextMenu
{
public:
    struct Services {
        ClipboardStore& clips;
        NotesStore& notes;
        Pasteboard& pasteboard;
        Workspace& workspace;
        // Asks for a clip's name, starting from `current`; nothing when cancelled.
        std::function<std::optional<QString>(const QString& current)> askName;
    };

    enum class Item {
        paste,
        copy,
        copyPlainText,
        translate,
        copyImageText,
        convert,
        webSearch,
        openLink,
        copyCode,
        reveal,
        openImage,
        goToSource,
        pin,
        rename,
        saveToNotes,
        remove,
        clearUnpinned,
        separator,
    };
    struct Entry {
        Item item;
        QString title;
        bool operator==(const Entry&) const = default;
    };

    // Texts longer than this hold no one-time code.
    static constexpr int kMaxCodeTextLength = 399;
    // How much of a text the web search item's title shows.
    static constexpr int kSearchLabelLength = 30;

    ClipContextMenu(ClipItem item, NotchModel& model, Services services);

    // The items in menu order, separators included, with their titles as shown.
    QList<Entry> entries() const;
    // A menu of the entries; its actions keep copies of what they need.
    QMenu* makeMenu(QWidget* parent) const;
    // Runs one item (not the conversions: see convert()).
    void trigger(Item item) const;
    // Runs one conversion of the text tools on the clip's text.
    void convert(const TextTransform& transform) const;

    // A run of 4 to 8 digits in a short text that speaks of a code.
    static std::optional<QString> oneTimeCode(const QString& text);
    // The web search for the whole text, the text being one query value.
    static QUrl webSearchUrl(const QString& text);
    // The start of the text as the web search item's title shows it.
    static QString searchLabel(const QString& text);
    // The rename dialog: an application-modal window with the name field, over `window`,
    // the panel that asks.
    static std::optional<QString> askNameInDialog(const QString& current, QWidget* window);

private:
    void writeText(const QString& text) const;
    void rename() const;
    void saveToNotes() const;

    ClipItem item_;
    NotchModel& model_;
    Services services_;
};

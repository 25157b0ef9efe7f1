#pragma once

#include "notch/NotchTab.h"

#include <QWidget>

class SymbolHint;

// A quiet placeholder in the open panel: the notch's symbol hint, centred in whatever
// room it is given. Shown instead of the card strip when no clip matches, and for tools
// that are not there yet.
class EmptyState : public QWidget
{
    Q_OBJECT

public:
    struct Content {
        QString symbol;
        QString text;
        bool operator==(const Content&) const = default;
    };

    explicit EmptyState(QWidget* parent = nullptr);

    // What the clipboard and pinned tabs show when their list is empty: the search
    // found nothing, nothing is pinned, or nothing was copied yet.
    static Content forClips(NotchTab tab, bool searching);
    // A tab whose tool is not available in this version.
    static Content forMissingTool(NotchTab tab);

    const Content& content() const { return content_; }
    void setContent(const Content& content);

private:
    Content content_;
    SymbolHint* hint_ = nullptr;
};

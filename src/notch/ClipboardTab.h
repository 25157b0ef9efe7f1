#pragma once

#include "notch/ClipContextMenu.h"
#include "notch/ClipSearchIndex.h"

#include <QList>
#include <QTimer>
#include <QWidget>

class ClipStrip;
class EmptyState;
class FilterChips;
class SymbolButton;
class NotchModel;
class QLabel;
class QLineEdit;
class QStackedWidget;

// The clipboard and pinned tabs of the open panel: a search field with the kind chips,
// the strip of clip cards (or a placeholder when nothing matches), and a footer of key
// hints. Which clips show is the model's filter; the panel's keys act on the model's
// selection, which this tab keeps pointing at a shown clip and keeps in view.
class ClipboardTab : public QWidget
{
    Q_OBJECT

public:
    // From this many clips on, a search runs on a worker rather than on the main thread.
    static constexpr qsizetype kBackgroundClips = ClipSearchIndex::kBackgroundClips;

    ClipboardTab(NotchModel& model, ClipContextMenu::Services services, QWidget* parent = nullptr);

    // The chips' kinds, in their order.
    static const QList<ClipKind>& chipKinds();

    // The clips of the tab and search, all of them (the strip shows the first 200).
    QList<ClipItem> shownItems() const;
    QLineEdit* searchField() const { return search_; }
    SymbolButton* clearButton() const { return clear_; }
    FilterChips* chips() const { return chips_; }
    ClipStrip* strip() const { return strip_; }
    EmptyState* emptyState() const { return empty_; }
    // Whether the strip shows, rather than the placeholder.
    bool showsStrip() const;
    // The closing text of the footer, whole. Where the row is short of room the key hints
    // give way to it, the least needed first; the label shortens it only when even that
    // is not enough, and its tooltip holds it whole.
    QString footerText() const { return footer_; }
    QLabel* closingLabel() const { return footerText_; }
    // The key hints, in the order in which they are shown.
    const QList<QWidget*>& footerHints() const { return hints_; }

signals:
    // The clips shown have been set anew: after each search, and each change to the
    // history or tab.
    void rowsShown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    enum class Change { store, tab, query };

    QWidget* makeSearchRow();
    QWidget* makeFooter();
    void refresh(Change change);
    // Shows the clips at `rows` of `all`, the history when they were found.
    void showRows(const QList<ClipItem>& all, const QList<qsizetype>& rows, Change change);
    void searchTyped(const QString& text);
    void selectionChanged();
    void updateFooterText();
    void elideFooter();

    NotchModel& model_;
    ClipContextMenu::Services services_;
    QWidget* searchBox_;
    QLineEdit* search_;
    SymbolButton* clear_;
    FilterChips* chips_;
    QStackedWidget* body_;
    ClipStrip* strip_;
    EmptyState* empty_;
    QLabel* footerText_;
    QString footer_;
    QWidget* footerRow_ = nullptr;
    QList<QWidget*> hints_;
    // The clips last shown, to find where a vanished selection was.
    QList<QUuid> shownIDs_;
    // Keys typed faster than a frame are searched for together, once the frame is over.
    QTimer typingFrame_;
    bool typing_ = false;
    bool typedRefreshPending_ = false;
    // A new search's rows are yet to be shown: its first match is to be selected.
    bool queryPending_ = false;
    // Shown while nothing was selected: the first clip found is to be selected.
    bool selectFirstShown_ = false;
};

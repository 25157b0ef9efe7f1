#pragma once

#include "notch/ClipContextMenu.h"
#include "notch/NotchTab.h"

#include <QHash>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

class ClipboardTab;
class NotchModel;
class QLabel;
class QStackedWidget;
class TopBar;

// What the open panel shows: the top bar, the view of the selected tab below it, and
// the model's flash message in a capsule that slides up from the bottom edge, to rest
// above any button of the tab that it would cover. The
// clipboard and pinned tabs share one view; other tabs' views are handed in, and a tab
// without one shows that its tool is not there yet.
class ExpandedContent : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kFlashMs = 200;

    ExpandedContent(
        NotchModel& model, ClipContextMenu::Services services, QWidget* parent = nullptr);

    // Shows `view` (which the panel then owns) for `tab`, replacing what was there.
    void setTabView(NotchTab tab, QWidget* view);
    // The view shown for `tab`.
    QWidget* tabView(NotchTab tab) const;
    QWidget* currentTabView() const;
    TopBar* topBar() const { return topBar_; }
    ClipboardTab* clipboardTab() const { return clipboard_; }
    QLabel* flashCapsule() const { return flash_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showTab();
    void flashChanged();
    void styleFlash();
    void placeFlash();
    // Where the capsule of `size` rests: centred 14 above the bottom edge, or above the
    // buttons of the tab shown that it would cover there.
    int flashRestTop(const QSize& size) const;

    NotchModel& model_;
    TopBar* topBar_;
    QStackedWidget* tabs_;
    ClipboardTab* clipboard_;
    QHash<NotchTab, QPointer<QWidget>> views_;
    QLabel* flash_;
    // How far the capsule has come up, 0 to 1.
    qreal flashShown_ = 0;
    QVariantAnimation flashAnimation_;
};

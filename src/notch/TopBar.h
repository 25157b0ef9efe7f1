#pragma once

#include <QList>
#include <QWidget>

class ClipboardStore;
class SymbolButton;
class NotchModel;
class QLabel;
class QSpacerItem;
class TabButton;

// The open panel's top row, flanking the notch: the six tab buttons on the left, and
// on the right the number of clips, the settings button and the close button.
class TopBar : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMinHeight = 30;

    TopBar(NotchModel& model, ClipboardStore& store, QWidget* parent = nullptr);

    const QList<TabButton*>& tabButtons() const { return tabs_; }
    QLabel* countLabel() const { return count_; }
    SymbolButton* settingsButton() const { return settings_; }
    SymbolButton* closeButton() const { return close_; }

private:
    void updateTabs();
    void updateCount();
    void updateNotch();

    NotchModel& model_;
    ClipboardStore& store_;
    QList<TabButton*> tabs_;
    QSpacerItem* gap_;
    QLabel* count_;
    SymbolButton* settings_;
    SymbolButton* close_;
};

#pragma once

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

class QMenu;

// One entry of a pop-up menu. A separator ignores everything else; a header shows its
// title as a heading that cannot be chosen; only an ordinary entry is checked or acts.
struct PopupItem {
    QString title; // already localised, shown as it is
    bool checked = false;
    bool isSeparator = false;
    bool isHeader = false;
    std::function<void()> action;
};

// A button whose look the caller gives (a widget laid over the whole button) and whose
// click opens a menu at the mouse pointer. The entries are asked for afresh on every
// click, so the menu always shows the current state.
class PopupMenu : public QAbstractButton
{
    Q_OBJECT

public:
    using Items = std::function<QList<PopupItem>()>;

    PopupMenu(Items items, QWidget* label, QWidget* parent = nullptr);

    // The menu of these entries, in their order; nothing is merged or dropped.
    static std::unique_ptr<QMenu> build(const QList<PopupItem>& items);
    // Adds these entries to `menu` as build() makes them, for a menu that a tool button
    // owns and opens itself.
    static void fill(QMenu& menu, const QList<PopupItem>& items);
    // Builds the menu from `items` once and opens it with its top-left corner at the mouse
    // pointer; returns once it has closed.
    static void show(const Items& items);

    QWidget* label() const { return label_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Items items_;
    QWidget* label_;
};

#pragma once

#include <QPainterPath>
#include <QWidget>
#include <optional>

class PanelWindowHints;

// The borderless panel that the notch, the translation bubble and the translation popup
// are built on: a transparent window above the others, on every desktop and out of the
// taskbar, shown without taking the keyboard focus. It takes the focus only when asked
// to, or when a click lands on a control that types (a text field).
//
// The window is not managed by the window manager: a managing one would wrap it in a
// frame that catches every click on it, whatever the window's own input shape says.
// So the dialogs, menus and messages it opens are not stacked above it by the window
// manager either: while one shows, the panel steps under it, and it comes back on top
// once they are gone.
// Only its shape paints and takes clicks: without a compositor the window is cut to
// the shape, so the transparent margin never shows as black; with one the margin
// stays painted (for shadows) but lets clicks through.
class FloatingPanel : public QWidget
{
    Q_OBJECT

public:
    // The notch's level; panels of a higher level stay above it.
    static constexpr int kStatusLevel = 27;
    // The level of the translation bubble and popup.
    static constexpr int kPopUpMenuLevel = 101;

    // Not shown yet: callers set the content view and order the panel front themselves.
    FloatingPanel(const QRect& contentRect, int level, QWidget* parent = nullptr);
    FloatingPanel(
        const QRect& contentRect, int level, PanelWindowHints& hints, QWidget* parent = nullptr);

    int level() const { return level_; }

    // Fills the panel with `view`, which the panel then owns.
    void setContentView(QWidget* view);
    QWidget* contentView() const { return content_; }

    // The painted part of the panel in its own coordinates; nothing means all of it.
    void setShape(const std::optional<QPainterPath>& shape);
    const std::optional<QPainterPath>& shape() const { return shape_; }
    // While set, every click goes through the panel to what lies below.
    void setIgnoresMouseEvents(bool ignores);
    bool ignoresMouseEvents() const { return ignoresMouseEvents_; }

    // Shows the panel above others without taking the keyboard focus.
    void showWithoutActivating();
    // Shows the panel and gives it the keyboard focus.
    void showActivated();

    // The shape as the window system gets it: the region that shows (nothing for the
    // whole window) and the region that takes clicks.
    std::optional<QRegion> paintedRegion(bool compositor) const;
    QRegion clickableRegion() const;

signals:
    // The panel became the window with the keyboard focus.
    void activated();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class OwnedWindowWatch;

    void applyShape();
    void raiseHigherLevels();
    // The windows this panel opened (its transient ones) that show now.
    QList<QWindow*> ownedWindows() const;
    // Under the topmost window it opened that shows; on top when none does.
    void restackUnderOwned(QWindow* leaving = nullptr);

    PanelWindowHints& hints_;
    int level_;
    QWidget* content_ = nullptr;
    std::optional<QPainterPath> shape_;
    bool ignoresMouseEvents_ = false;
};

#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QScreen>
#include <QWidget>
#include <functional>
#include <optional>

// The screenshots the selector shows, one per screen; a screen missing here shows the
// live screen under a lighter dimming.
using FrozenScreens = QHash<QScreen*, QImage>;

// What the user chose: the screen, the rectangle in global logical coordinates (it may
// reach past the screen's edges) and that screen's frozen screenshot, if there was one.
struct AreaSelection {
    QPointer<QScreen> screen;
    QRectF rect;
    QImage frozen;
};

// The overlay of one screen: the frozen picture (or the live screen), the dimming with the
// selection as a clear hole, a crosshair with the hint before the drag, and the corner
// handles with the size in pixels during it. Coordinates are the view's own (origin top
// left), its size the screen's. Main thread only.
class SelectionView : public QWidget
{
    Q_OBJECT

public:
    // Gets the chosen rectangle in view coordinates, or nothing for a cancellation.
    using Done = std::function<void(const std::optional<QRectF>&)>;

    SelectionView(QScreen* screen, QImage frozen, QString hint, Done onDone);

    // A drag smaller than this in either direction (points) is taken as a stray click.
    static constexpr double kMinimumSide = 4;

    // The point a Shift-drag goes to: the corner of the square on `start`'s diagonal
    // through the larger of the two distances to `point`, on a view of `size`: a square
    // that would reach past an edge is only as large as the room toward that edge.
    static QPointF squared(QPointF start, QPointF point, QSizeF size);
    // Where a pointer at `point` puts the selection's corner on a view of `size`: beyond the
    // edges it stops at them, and on the last pixel row or column, where the pointer itself
    // stops, it takes that pixel in and reaches the edge.
    static QPointF withinScreen(QPointF point, QSizeF size, double pixelScale);
    // "W × H": the selection's size in the screen's pixels, truncated.
    static QString sizeText(QSizeF selection, double pixelScale);
    // Where the size label's pill goes: under the selection's left corner, never closer
    // than 6 points to the bottom edge of a view `viewHeight` high.
    static QPointF sizeLabelOrigin(const QRectF& selection, double pillHeight, double viewHeight);

    // The selection being dragged, if any.
    std::optional<QRectF> selection() const;
    // The last pointer position seen here; the bottom left corner until the first.
    QPointF mousePoint() const { return mouse_; }
    bool hasFrozenImage() const { return !frozen_.isNull(); }
    // The dimming's opacity: darker over a frozen picture.
    double dimmingAlpha() const { return frozen_.isNull() ? 0.25 : 0.4; }
    // Whether the hint shows: only on the screen that holds the pointer.
    bool showsHint() const;
    // The pill of the size label as last drawn, empty when none was.
    QRectF sizeLabelRect() const { return sizeLabel_; }
    QString sizeLabelText() const;
    QScreen* screen0() const { return screen0_; }

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void done(const std::optional<QRectF>& rect);
    QRectF drawLabel(QPainter& p, const QString& text, bool large, QPointF origin);
    double pixelScale() const;

    QPointer<QScreen> screen0_;
    QImage frozen_;
    QString hint_;
    Done onDone_;
    std::optional<QPointF> start_;
    std::optional<QPointF> current_;
    QPointF mouse_;
    QRectF sizeLabel_;
};

// One selection over every screen at a time. begin() covers each screen with a
// SelectionView; the completion gets the choice, or nothing when the user cancelled or a
// newer selection replaced this one. It always runs from the event loop, shortly after the
// overlays have gone, never inside the event that ended the selection. Main thread only.
class AreaSelector : public QObject
{
    Q_OBJECT

public:
    using Completion = std::function<void(const std::optional<AreaSelection>&)>;

    // How long after the overlays go the completion runs, so that they are off the screen.
    static constexpr int kCompletionDelayMs = 80;

    static void begin(const QString& hint, const FrozenScreens& frozen, Completion completion);
    // The running selection, if any.
    static AreaSelector* current();
    // Completions handed to the event loop that have not run yet.
    static int completionsWaiting();

    void finish(const std::optional<AreaSelection>& result);
    const QList<SelectionView*>& views() const { return views_; }

private:
    AreaSelector() = default;
    void takeKeyboard(SelectionView* view);

    QList<SelectionView*> views_;
    Completion completion_;
};

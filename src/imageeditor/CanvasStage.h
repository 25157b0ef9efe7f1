#pragma once

#include <QPixmap>
#include <QWidget>
#include <tuple>

class AnnotCanvas;
class EditorDoc;
class EditorSession;

// The area the canvas sits in: the backdrop (when on) with its shadow, the picture's own
// shadow and 28 points of margin, centred in the visible area and scrollable beyond it.
// The canvas is placed on the picture's rectangle with the backdrop's rounded corners.
class CanvasStage : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMargin = 28;

    CanvasStage(EditorSession& session, AnnotCanvas& canvas, QWidget* parent = nullptr);

    // The smallest size the stage may take: the visible area.
    void setViewportSize(const QSize& size);
    // Where the picture lies, in the stage's points.
    QRect pictureRect() const { return picture_; }
    QRect backdropRect() const { return backdrop_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();

    EditorDoc& doc_;
    EditorSession& session_;
    AnnotCanvas& canvas_;
    QSize viewport_;
    QRect backdrop_;
    QRect picture_;
    double radius_ = 0;
    // The backdrop and shadows, drawn again only when their geometry or look changes.
    using PaintedKey = std::tuple<bool, int, bool, double, QRect, QRect, QSize, qint64>;
    QPixmap painted_;
    PaintedKey paintedKey_;
};

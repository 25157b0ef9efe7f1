#pragma once

#include "imagedoc/Annot.h"

#include <QImage>
#include <QWidget>
#include <optional>

class EditorDoc;
class EditorSession;
class InlineTextEdit;

// The editable picture: the base image at the document's zoom with the annotations, the
// shape being dragged out, the selection outline and the crop dimming over it. One drag
// gesture per mouse press creates, moves and edits annotations; all document geometry
// is in image pixels, the canvas converts from its own points.
class AnnotCanvas : public QWidget
{
    Q_OBJECT

public:
    explicit AnnotCanvas(EditorSession& session, QWidget* parent = nullptr);

    // The image's pixel size at the document's zoom, in points.
    QSize fittedSize() const;
    // A canvas point in image pixels, clamped onto the image: a drag that leaves the
    // canvas keeps working at its edge.
    QPointF toImage(const QPointF& point) const;
    // Canvas points per image pixel, the same on both axes.
    double drawFactor() const;

    // Ends typing: an empty text goes away.
    void commitText();
    // Shift: squares for area shapes, 45° steps for the others.
    QPointF constrained(const QPointF& from, const QPointF& to) const;

    // Shown while a text annotation is typed, otherwise none.
    InlineTextEdit* textField() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;

private:
    void follow();
    void followTextField();
    void dragChanged(const QPointF& location, Qt::KeyboardModifiers modifiers);
    void beginDrag(const QPointF& origin, Qt::KeyboardModifiers modifiers);
    void dragEnded();
    void resetDrag();
    // The base image with every annotation but the one being moved, which is drawn live.
    const QImage& annotationLayer(const std::optional<QUuid>& live);
    void drawMarks(QPainter& painter, double f, const std::optional<QUuid>& live);
    // The picture and its two effect copies at the canvas's pixel size, made once per
    // picture and size, so that a blur follows the pointer at the cost of the screen's
    // pixels, not the picture's. At full size or larger they are the document's own.
    struct ViewCopies {
        qint64 baseKey = 0;
        QSize pixels;
        QImage base;
        std::optional<QImage> pixelated;
        std::optional<QImage> blurred;
    };
    const ViewCopies& viewCopies(QSize pixels, bool needsBlur);

    EditorDoc& doc_;
    EditorSession& session_;
    std::optional<QPointF> dragOrigin_;
    std::optional<Annot> moving_;
    std::optional<QUuid> placingCounter_;
    QPointF pressLocation_;
    QPointF lastLocation_;
    bool dragging_ = false;

    InlineTextEdit* field_ = nullptr;
    std::optional<QUuid> fieldFor_;

    // The picture and its settled annotations at the canvas's size: redrawn only when
    // they change, so dragging out a shape or moving one repaints only what moves.
    QImage layer_;
    qint64 layerBaseKey_ = 0;
    std::vector<Annot> layerAnnots_;
    std::optional<QUuid> layerSkip_;
    // Whether the pixellated copy had arrived when the layer was drawn.
    bool layerPixelated_ = false;
    bool layerBlurred_ = false;
    ViewCopies view_;
};

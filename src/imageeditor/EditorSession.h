#pragma once

#include <QObject>

class EditorDoc;

// What one editor window shows of its document, none of it saved or undone: the zoom and
// whether the backdrop panel is open. Undo and redo leave it as it is. Every change is
// announced on changed(). GUI thread only.
class EditorSession : public QObject
{
    Q_OBJECT

public:
    explicit EditorSession(EditorDoc& doc, QObject* parent = nullptr);

    EditorDoc& doc() const { return doc_; }

    double zoom() const { return zoom_; }
    void setZoom(double zoom);
    // Shrinks the zoom so the canvas, backdrop included, fits the area (points) less a
    // margin; never enlarges past natural size nor below 10 %.
    void zoomToFit(double width, double height);

    bool showBackdropPanel() const { return showBackdropPanel_; }
    void setShowBackdropPanel(bool shown);
    // Shows the backdrop panel and switches the backdrop on, an undo step when it was off.
    void openBackdropPanel();

signals:
    void changed();

private:
    EditorDoc& doc_;
    double zoom_ = 1;
    bool showBackdropPanel_ = false;
};

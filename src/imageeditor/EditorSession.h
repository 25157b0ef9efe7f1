#pragma once

#include "core/ToastLine.h"

#include <QObject>
#include <optional>

class EditorDoc;

// What one editor window shows of its document, none of it saved or undone: the zoom,
// whether the backdrop panel is open and the message the document last had to tell.
// Undo and redo leave it as it is. Every change is announced on changed(). GUI thread
// only.
class EditorSession : public QObject
{
    Q_OBJECT

public:
    static constexpr int kToastMs = 1800;
    // A failure says what went wrong and needs the time to be read.
    static constexpr int kErrorToastMs = 4000;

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

    // The message shown over the canvas: the document's news and failures, and what the
    // window itself has to say.
    const std::optional<QString>& toast() const { return toast_.text(); }
    // Shown for 1.8 s (a failure for 4 s), unless a different text replaces it meanwhile.
    void showToast(const QString& text) { toast_.show(text, kToastMs); }
    void showErrorToast(const QString& text) { toast_.show(text, kErrorToastMs); }

signals:
    void changed();

private:
    EditorDoc& doc_;
    double zoom_ = 1;
    bool showBackdropPanel_ = false;
    ToastLine toast_;
};

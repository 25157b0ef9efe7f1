#include "imageeditor/EditorSession.h"

#include "imagedoc/EditorDoc.h"

#include <algorithm>

EditorSession::EditorSession(EditorDoc& doc, QObject* parent)
    : QObject(parent)
    , doc_(doc)
    , toast_(doc.queue())
{
    connect(&toast_, &ToastLine::changed, this, &EditorSession::changed);
    connect(&doc_, &EditorDoc::reported, this, &EditorSession::showToast);
    connect(&doc_, &EditorDoc::failed, this, &EditorSession::showErrorToast);
}

void EditorSession::setZoom(double zoom)
{
    zoom_ = zoom;
    emit changed();
}

void EditorSession::zoomToFit(double width, double height)
{
    const QSizeF canvas = QSizeF(doc_.backdrop().layout(doc_.base().size()).canvas) / doc_.scale();
    const double fx = (width - 56) / canvas.width();
    const double fy = (height - 56) / canvas.height();
    setZoom(fx < 1 || fy < 1 ? std::max(0.1, std::min(fx, fy)) : 1.0);
}

void EditorSession::setShowBackdropPanel(bool shown)
{
    showBackdropPanel_ = shown;
    emit changed();
}

void EditorSession::openBackdropPanel()
{
    showBackdropPanel_ = true;
    doc_.switchOnBackdrop();
    emit changed();
}

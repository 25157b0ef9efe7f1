#include "videoeditor/VideoEditorSession.h"

#include <algorithm>

VideoEditorSession::VideoEditorSession(VideoDoc& doc, QObject* parent)
    : QObject(parent)
    , doc_(doc)
    , toast_(doc.queue())
{
    connect(&toast_, &ToastLine::changed, this, &VideoEditorSession::changed);
    connect(&doc_, &VideoDoc::reported, this, &VideoEditorSession::showToast);
    connect(&doc_, &VideoDoc::panelWanted, this, &VideoEditorSession::setPanel);
}

void VideoEditorSession::setTimelineZoom(double zoom)
{
    // NaN fails both comparisons and falls back to the whole video.
    timelineZoom_ = zoom >= 1 ? std::min(zoom, 8.0) : 1.0;
    emit changed();
}

void VideoEditorSession::setShowInspector(bool show)
{
    if (showInspector_ == show)
        return;
    showInspector_ = show;
    emit changed();
}

void VideoEditorSession::setPanel(VideoDoc::SidePanel panel)
{
    panel_ = panel;
    emit changed();
}

#pragma once

#include <QObject>

class VideoDoc;

// What one video editor window shows of its document, none of it saved or undone: how far
// the timeline is stretched and whether the inspector column is shown. Every change is
// announced on changed(). GUI thread only.
class VideoEditorSession : public QObject
{
    Q_OBJECT

public:
    explicit VideoEditorSession(VideoDoc& doc, QObject* parent = nullptr);

    VideoDoc& doc() const { return doc_; }

    // How far the timeline is stretched: 1 shows the whole video, at most 8.
    double timelineZoom() const { return timelineZoom_; }
    void setTimelineZoom(double zoom);
    bool showInspector() const { return showInspector_; }
    void setShowInspector(bool show);

signals:
    void changed();

private:
    VideoDoc& doc_;
    double timelineZoom_ = 1;
    bool showInspector_ = true;
};

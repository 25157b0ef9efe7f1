#pragma once

#include "core/ToastLine.h"
#include "video/VideoDoc.h"

#include <QObject>
#include <optional>

// What one video editor window shows of its document, none of it saved or undone: how far
// the timeline is stretched, whether the inspector column is shown, which page of it, and
// the message the document last had to tell. Undo and redo leave it as it is. Every change
// is announced on changed(). GUI thread only.
class VideoEditorSession : public QObject
{
    Q_OBJECT

public:
    static constexpr int kToastMs = 2000;

    explicit VideoEditorSession(VideoDoc& doc, QObject* parent = nullptr);

    VideoDoc& doc() const { return doc_; }

    // How far the timeline is stretched: 1 shows the whole video, at most 8.
    double timelineZoom() const { return timelineZoom_; }
    void setTimelineZoom(double zoom);
    bool showInspector() const { return showInspector_; }
    void setShowInspector(bool show);
    VideoDoc::SidePanel panel() const { return panel_; }
    void setPanel(VideoDoc::SidePanel panel);

    // Shown for two seconds from its showing, unless a different text replaces it.
    const std::optional<QString>& toast() const { return toast_.text(); }
    bool toastIsFailure() const { return toast_.failure(); }
    void showToast(const QString& text, bool failure = false)
    {
        toast_.show(text, kToastMs, failure);
    }

signals:
    void changed();

private:
    VideoDoc& doc_;
    double timelineZoom_ = 1;
    bool showInspector_ = true;
    VideoDoc::SidePanel panel_ = VideoDoc::SidePanel::item;
    ToastLine toast_;
};

#pragma once

#include <QWidget>

class QScrollArea;

class TimelineCanvas;
class VideoDoc;
class VideoEditorSession;

// The lower band of the editor: a fixed column naming the rows, and the rows themselves
// on one time axis, stretched by the document's timeline zoom and scrolled sideways.
class TimelineView : public QWidget
{
    Q_OBJECT

public:
    explicit TimelineView(VideoEditorSession& session, QWidget* parent = nullptr);

    TimelineCanvas* canvas() const { return canvas_; }
    QScrollArea* scrollArea() const { return scroll_; }

signals:
    // The user asks for background music: the window opens its file chooser.
    void musicPickRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Sizes the content for the visible width and the zoom.
    void relayout();

    VideoDoc& doc_;
    VideoEditorSession& session_;
    QScrollArea* scroll_;
    TimelineCanvas* canvas_;
    double laidOutZoom_ = 0;
    int labelColumn_ = 0;
};

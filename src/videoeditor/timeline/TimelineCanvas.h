#pragma once

#include "video/Segment.h"
#include "videoeditor/timeline/TimelineGeometry.h"
#include "videoeditor/timeline/TimelineLayout.h"

#include <QWidget>
#include <optional>

class VideoDoc;
class VideoEditorSession;

// The scrolling content of the timeline: every row on one time axis and the playhead,
// painted in one pass, and every pointer action on them. It keeps no edit of its own;
// each action calls the document, which does all clamping and placement.
class TimelineCanvas : public QWidget
{
    Q_OBJECT

public:
    explicit TimelineCanvas(VideoEditorSession& session, QWidget* parent = nullptr);

    // The mapping of the current layout, shared by painting and gestures.
    TimelineGeometry mapping() const;
    QSize sizeHint() const override;

signals:
    // A click on the empty music row asks for a music file; the window owns the chooser.
    void musicPickRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void dragTo(QPointF pos);
    void beginBlockDrag(const QUuid& id);
    void endDrag();
    void updateCursor(QPointF pos);

    VideoDoc& doc_;
    VideoEditorSession& session_;
    // The press that started the current gesture and what it landed on.
    TimelineHit pressed_;
    QPointF pressPos_;
    bool pressing_ = false;
    // The block as it was when its drag began: every step of the drag moves it from
    // here by the whole translation, not by the sum of increments.
    std::optional<Segment> dragOrigin_;
};

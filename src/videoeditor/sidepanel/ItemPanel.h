#pragma once

#include "video/Segment.h"

#include <QUuid>
#include <QWidget>
#include <optional>
#include <vector>

class QAbstractButton;
class QLabel;
class TextButton;

class PanelHeader;
class SegmentEditor;

class GroupCard;
class VideoDoc;

// The inspector's effects page. Without a selected segment: a hint, a tile per kind that
// adds one at the playhead, a tile that makes zooms from the logged clicks and the list
// of every segment, where a click selects one. With a selection: that segment's editor
// with its timing and buttons to preview and delete it.
class ItemPanel : public QWidget
{
    Q_OBJECT

public:
    explicit ItemPanel(VideoDoc& doc, QWidget* parent = nullptr);

    PanelHeader* header() const { return header_; }
    // Overview: one add tile per kind in kind order, then the automatic zoom tile.
    const std::vector<QAbstractButton*>& tiles() const { return tiles_; }
    // The opacity a tile is drawn at: the automatic zoom tile fades without clicks.
    qreal tileOpacity(size_t index) const;
    // The card listing the segments, absent while there are none.
    GroupCard* listCard() const { return listCard_; }
    const std::vector<QAbstractButton*>& rows() const { return rows_; }
    // With a selection.
    SegmentEditor* editor() const { return editor_; }
    QString startText() const;
    QString endText() const;
    TextButton* previewButton() const { return preview_; }
    TextButton* deleteButton() const { return delete_; }

    // Plays from a little before the selected segment, without the selection so that
    // the effect shows; a second press while playing pauses.
    void playSelected();

private:
    void follow();
    void rebuild();
    void buildOverview(QWidget* face);
    void buildEditor(QWidget* face, const Segment& segment);

    VideoDoc& doc_;
    QWidget* face_ = nullptr;
    PanelHeader* header_ = nullptr;
    std::vector<QAbstractButton*> tiles_;
    GroupCard* listCard_ = nullptr;
    std::vector<QAbstractButton*> rows_;
    SegmentEditor* editor_ = nullptr;
    QLabel* startBox_ = nullptr;
    QLabel* endBox_ = nullptr;
    TextButton* preview_ = nullptr;
    TextButton* delete_ = nullptr;
    // What the face was built from: the selection, or the list and the click count.
    std::optional<QUuid> shownSelection_;
    std::optional<std::vector<Segment>> shownList_;
    size_t shownClicks_ = 0;
};

#pragma once

#include "meeting/library/Meeting.h"
#include "meeting/ui/TranscriptRows.h"
#include "meeting/ui/TurnRow.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QPointer>
#include <functional>
#include <optional>

class MeetingRecorder;
class QVariantAnimation;
class WindowEventWatch;

// The scrolling transcript of one meeting, in the live view and in the review. Rows are
// made only for the part on screen and kept by turn id, so a transcript that grows or is
// searched keeps the rows it has (and an open editor its draft); the heights of the rows
// off screen are measured without making them.
class TranscriptList : public QAbstractScrollArea
{
    Q_OBJECT

public:
    // Whether a window is the meeting window, where scrolling back stops following.
    using WindowTest = std::function<bool(const QWidget* window)>;

    explicit TranscriptList(QWidget* parent = nullptr);
    ~TranscriptList() override;

    void setActions(const TurnActions& actions);
    void setMeeting(const Meeting& meeting);
    const Meeting& meeting() const { return meeting_; }
    // True while the meeting records: closed turns without text are left out, the open
    // turns carry the unfinished text, and scrolling back in the meeting window stops
    // following.
    void setLive(bool live);
    void setQuery(const QString& query);
    void setPlayingTurn(const std::optional<QUuid>& turn);
    // The caller's follow flag: while on, a live transcript keeps its end in view.
    void setFollow(bool follow);
    bool follow() const { return follow_; }
    // The recorder's open turns, unfinished texts and levels; `volatileChanged` says the
    // unfinished text is among what changed.
    void setLiveState(const TranscriptLiveState& state, bool volatileChanged);
    // Follows the recorder's live state from now on.
    void watchRecorder(MeetingRecorder& recorder);
    void setWindowTest(WindowTest test);

    const QList<TranscriptRow>& rows() const { return rows_; }
    // The row of that turn, when it has been made.
    TurnRow* rowWidget(const QUuid& turn) const;
    // The rows made so far, shown or not.
    int madeRows() const { return int(widgets_.size()); }
    // Where the row of a shown turn starts in the content, and the content's height.
    std::optional<int> rowTop(const QUuid& turn) const;
    int contentHeight() const;

    void scrollToBottom(int durationMs = 0);
    bool scrolling() const;

signals:
    // The list switched following off (the user scrolled back).
    void followChanged(bool follow);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();
    void relayout();
    void placeVisible();
    int rowHeight(const TranscriptRow& row, int width);
    void scrollTo(int value, int durationMs, bool easeOut);
    void installWheelMonitor();
    void removeWheelMonitor();

    struct Measured {
        int width = -1;
        QString text;
        QString volatileText;
        std::optional<QString> translation;
        qreal body = 0;
    };

    TurnActions actions_;
    Meeting meeting_;
    bool live_ = false;
    QString query_;
    std::optional<QUuid> playing_;
    bool follow_ = false;
    TranscriptLiveState state_;
    WindowTest windowTest_;

    TranscriptRows model_;
    QList<TranscriptRow> rows_;
    // Top of each shown row in the content, and one entry past the last for its end.
    QList<int> tops_;
    QHash<QUuid, Measured> measured_;
    QHash<QUuid, TurnRow*> widgets_;
    QList<TurnRow*> placed_;
    QVariantAnimation* animation_ = nullptr;
    WindowEventWatch* wheelWatch_;
    QPointer<MeetingRecorder> recorder_;
};

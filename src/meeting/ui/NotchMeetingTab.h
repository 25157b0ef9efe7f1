#pragma once

#include "meeting/library/Meeting.h"

#include <QColor>
#include <QMap>
#include <QPointer>
#include <QTimer>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>

class TextButton;
class MeetingListRow;
class MeetingRecorder;
class MeetingStore;
class MeetingUI;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class Shortcuts;

// The notch's meeting tab. On the left, while nothing records, an invitation to record
// with the start and settings buttons; while a meeting is under way, its time, title and
// the latest words with who said them, and buttons to open the meeting window or end
// the meeting. On the right the stored meetings, newest first; a click opens the review.
class NotchMeetingTab : public QWidget
{
    Q_OBJECT

public:
    struct Services {
        MeetingRecorder& recorder;
        MeetingStore& store;
        MeetingUI& window;
        const Shortcuts& shortcuts;
        // Folds the notch back; the tab's buttons that open a window call it first.
        std::function<void()> collapse;
    };

    explicit NotchMeetingTab(Services services, QWidget* parent = nullptr);

    // What the live card shows of the last turn that has text or is its channel's open
    // turn: who said it (an unknown speaker has no name and is gray), the final words and,
    // after a space when both have any, the channel's words still being heard.
    struct LatestWords {
        QString speaker;
        QColor color;
        QString text;
        QString pending;
        bool operator==(const LatestWords&) const = default;
    };
    static std::optional<LatestWords> latestWords(const Meeting& meeting,
        const QMap<MeetingChannel, QUuid>& openTurn, const QMap<MeetingChannel, QString>& pending);

    bool showsLiveCard() const;
    QString clockText() const;
    QColor dotColor() const { return dotColor_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* speakerLabel() const { return speaker_; }
    // The latest words: their final text and, after it, the words still being heard.
    QString wordsText() const;
    QString pendingWords() const;
    // Both as laid out, with the marks that keep a Japanese or Chinese word on one line.
    QString shownWords() const;
    QLabel* listeningLabel() const { return listening_; }
    TextButton* openButton() const { return open_; }
    TextButton* endButton() const { return end_; }
    TextButton* startButton() const { return start_; }
    TextButton* settingsButton() const { return settings_; }
    QLabel* emptyListLabel() const { return emptyList_; }
    QList<MeetingListRow*> rows() const { return rows_; }
    bool clockRunning() const { return timer_.isActive(); }
    void updateClock();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* makeStartCard();
    QWidget* makeLiveCard();
    QWidget* makeRecent();
    void refresh();
    void refreshWords();
    void refreshList();
    void updateTimer();

    Services s_;
    QStackedWidget* left_;
    QWidget* startCard_;
    QWidget* liveCard_;
    QWidget* dot_;
    QColor dotColor_;
    QLabel* clock_;
    QLabel* title_;
    QWidget* words_;
    QLabel* speaker_;
    QWidget* text_;
    QLabel* listening_;
    TextButton* open_;
    TextButton* end_;
    TextButton* start_;
    TextButton* settings_;
    QLabel* emptyList_;
    QScrollArea* scroll_;
    QVBoxLayout* list_;
    QList<MeetingListRow*> rows_;
    QTimer timer_;
};

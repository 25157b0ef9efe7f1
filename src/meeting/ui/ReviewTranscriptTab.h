#pragma once

#include <QWidget>

class MeetingReviewView;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QStackedLayout;
class TranscriptList;

// The review's transcript: a chip per speaker who has spoken and a search field above the
// turns, wired to the review's edits and its player. The turn being played is lit.
class ReviewTranscriptTab : public QWidget
{
    Q_OBJECT

public:
    explicit ReviewTranscriptTab(MeetingReviewView& review, QWidget* parent = nullptr);

    TranscriptList* list() const { return list_; }
    QLabel* emptyText() const { return empty_; }
    QLineEdit* searchField() const { return search_; }
    // The chips shown now, in the speakers' stored order.
    QList<QWidget*> chips() const;

private:
    void refresh();
    void followPlayer();

    MeetingReviewView& review_;
    QHBoxLayout* chipRow_;
    QLineEdit* search_;
    QStackedLayout* body_;
    QLabel* empty_;
    TranscriptList* list_;
};

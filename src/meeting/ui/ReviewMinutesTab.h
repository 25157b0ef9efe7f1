#pragma once

#include "meeting/library/Meeting.h"
#include "meeting/library/MeetingSummarizer.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

class MeetingReviewView;
class QAbstractButton;
class QLabel;
class QVBoxLayout;

// The review's minutes: the overview, the action items, decisions and key points with
// buttons to rewrite and copy them; without minutes, an invitation to have the local
// language model write them or, when it cannot be used, how to set it up and a copy of
// the request to paste into another assistant. A run keeps going while the user switches
// tabs; its result lands in the meeting as the review holds it when the result comes.
class ReviewMinutesTab : public QWidget
{
    Q_OBJECT

public:
    // `summarizer` may be null: the tab then offers only the copied request.
    ReviewMinutesTab(
        MeetingReviewView& review, MeetingSummarizer* summarizer, QWidget* parent = nullptr);
    ~ReviewMinutesTab() override;

    // Starts writing the minutes of the meeting shown; nothing while a run lasts.
    void summarize();
    // The request for another assistant, with the whole transcript, on the clipboard.
    void copySummaryPrompt();

    bool summarizing() const { return run_.has_value(); }
    QString summaryProgress() const { return progress_; }
    std::optional<QString> summaryError() const { return error_; }

    // What the tab shows now, for tests and the debug dump; each null when not shown.
    QAbstractButton* createButton() const { return create_; }
    QAbstractButton* rewriteButton() const { return rewrite_; }
    QAbstractButton* copyButton() const { return copy_; }
    QAbstractButton* copyPromptButton() const { return copyPrompt_; }
    QLabel* progressLabel() const { return progressLabel_; }
    QLabel* errorLabel() const { return errorLabel_; }
    QLabel* reasonLabel() const { return reason_; }
    // The titles of the sections shown, in order.
    QStringList sectionTitles() const { return sections_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void buildSummary(QVBoxLayout* column, const MeetingSummary& summary);
    void buildPlaceholder(QVBoxLayout* column);
    void addSection(
        QVBoxLayout* column, const QString& title, const QStringList& items, bool checkboxes);
    MinutesAvailability availability() const;

    MeetingReviewView& review_;
    QPointer<MeetingSummarizer> summarizer_;
    std::optional<MeetingSummarizer::RunId> run_;
    QString progress_;
    std::optional<QString> error_;
    QVBoxLayout* outer_;
    QWidget* content_ = nullptr;
    QAbstractButton* create_ = nullptr;
    QAbstractButton* rewrite_ = nullptr;
    QAbstractButton* copy_ = nullptr;
    QAbstractButton* copyPrompt_ = nullptr;
    QLabel* progressLabel_ = nullptr;
    QLabel* errorLabel_ = nullptr;
    QLabel* reason_ = nullptr;
    QStringList sections_;
};

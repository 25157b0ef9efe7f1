#pragma once

#include "translate/TranslateViewKit.h"

#include <QHash>
#include <QList>
#include <QWidget>
#include <memory>
#include <vector>

class QTextLayout;

// Plain text in runs of their own style (italic, tone), wrapped over as many lines as
// its width needs, like one paragraph. The text is laid out once for each width asked
// about, not again at every paint or size question, and in pieces of a bounded length:
// a line that must break inside a word looks ahead to the end of the unbroken stretch,
// so one long layout of a text without spaces grows with the square of its length.
class RunsLabel : public QWidget
{
    Q_OBJECT

public:
    struct Run {
        QString text;
        bool italic = false;
        TranslateViewKit::Tone tone = TranslateViewKit::Tone::primary;
    };
    // The longest piece laid out alone; a longer text starts a new line after each,
    // between words where it has a space near the piece's end.
    static constexpr int kPieceLength = 1000;

    RunsLabel(const QList<Run>& runs, qreal size, QWidget* parent = nullptr);
    ~RunsLabel() override;

    const QList<Run>& runs() const { return runs_; }
    void setRuns(const QList<Run>& runs);
    QString text() const;
    // The text as a screen reader reads it: without the invisible word joiners.
    QString spokenText() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The pieces of the text, with their runs' formats, not yet laid out.
    std::vector<std::unique_ptr<QTextLayout>> makePieces() const;
    // The pieces laid out at `width`, each `tops_` from the top; made again when the
    // width, the text or its look changes.
    void layOutAt(int width) const;
    void forgetLayout();

    QList<Run> runs_;
    mutable std::vector<std::unique_ptr<QTextLayout>> pieces_;
    mutable std::vector<qreal> tops_;
    mutable int layoutWidth_ = -1;
    mutable QHash<int, int> heights_;
};

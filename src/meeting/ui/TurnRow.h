#pragma once

#include "meeting/library/Meeting.h"
#include "meeting/ui/TranscriptRows.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QTextLayout>
#include <QWidget>
#include <functional>
#include <utility>

class QPlainTextEdit;
class QVariantAnimation;
class QAbstractButton;
class QLabel;
struct PopupItem;

// What a transcript hands every row: the changes a row asks for are made by the view that
// owns the meeting.
struct TurnActions {
    std::function<void(const QUuid& turn, const QUuid& speaker)> onAssign;
    std::function<void(const QUuid& turn)> onAddSpeaker;
    std::function<void(const QUuid& speaker)> onRename;
    std::function<void(const QUuid& turn)> onStar;
    // Empty where nothing can be played: the time stamp does nothing then.
    std::function<void(double seconds)> onSeek;
    // Empty where the text may not be edited.
    std::function<void(const QUuid& turn, const QString& text)> onEdit;
};

// One turn of a transcript: the speaker block's header, the text (with the channel's
// unfinished text while the turn is open), the translation, the bar that lights while
// the speaker talks or the turn plays, and under the mouse a small bar of actions.
class TurnRow : public QWidget
{
    Q_OBJECT

public:
    explicit TurnRow(const TurnActions& actions, QWidget* parent = nullptr);

    // Takes the turn and how it is shown; the editor, once open, keeps its draft.
    void setTurn(const MeetingTurn& turn, const QList<MeetingSpeaker>& speakers, bool live,
        const TranscriptRow& row);

    const MeetingTurn& turn() const { return turn_; }
    const TranscriptRow& row() const { return row_; }

    // The turn's text with the channel's unfinished text after it.
    static QString displayText(const MeetingTurn& turn, const QString& volatileText);
    // The row's height at `width` while no editor is open, worked out without a row.
    static int measure(const MeetingTurn& turn, const TranscriptRow& row, int width);
    // The text and translation part of that height, which the speaker block leaves alone …
    static qreal bodyHeight(const MeetingTurn& turn, const QString& volatileText, int width);
    // … and the rest: paddings, and the header when there is one.
    static qreal frameHeight(bool showHeader);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    // Grey for a turn whose speaker is not in the meeting.
    QColor speakerColor() const;
    // The open turn's speaker talks: a level above 0.12 or unfinished text.
    bool speaking() const;
    // The opacity of the bar beside the text.
    qreal barOpacity() const;
    QString speakerLabel() const;
    // The speaker menu's entries, built afresh for each opening.
    QList<PopupItem> menuItems() const;

    bool hovered() const { return hover_; }
    bool editing() const { return editing_; }
    QString draft() const;
    void setDraft(const QString& text);
    void beginEdit();
    // Sends the trimmed draft when it differs from the stored text.
    void commitEdit();
    void cancelEdit();
    void copyText();

    // The words selected with the mouse in the text or in the translation; Ctrl+C (or
    // the platform's copy key) copies them.
    QString selectedText() const;
    void clearSelection();

    // The parts tests press.
    QAbstractButton* timeButton() const { return timeButton_; }
    QAbstractButton* speakerButton() const { return speakerButton_; }
    QWidget* actionBar() const { return actionBar_; }
    // The action bar's buttons by symbol: "star", "pencil", "doc.on.doc"; nothing when
    // not shown.
    QAbstractButton* actionButton(const QString& symbol) const;
    QPlainTextEdit* editor() const { return editor_; }
    // Where the turn's text is drawn, relative to the row.
    QRectF textRect() const;

signals:
    // The row's height changed without its turn changing (an editor opened or closed).
    void heightChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setHover(bool hover);
    void updateBar();
    void rebuildActionBar();
    void placeChildren();
    void updateHeader();
    void openEditor();
    void closeEditor();
    int editorHeight() const;
    qreal contentLeft() const;
    qreal contentWidth(int width) const;
    // The selectable paragraphs: the text and, when there is one, the translation.
    enum class Paragraph { none, text, translation };
    QString paragraphText(Paragraph paragraph) const;
    QPointF paragraphOrigin(Paragraph paragraph) const;
    // The paragraph under a point of the row and the text position there.
    std::pair<Paragraph, int> hitText(const QPointF& point) const;
    int cursorIn(Paragraph paragraph, const QPointF& point) const;
    QList<QTextLayout::FormatRange> selectionFormats(Paragraph paragraph) const;

    const TurnActions& actions_;
    MeetingTurn turn_;
    QList<MeetingSpeaker> speakers_;
    bool live_ = false;
    TranscriptRow row_;

    bool hover_ = false;
    bool editing_ = false;
    QString draft_;

    QLabel* speakerName_ = nullptr;
    QAbstractButton* speakerButton_ = nullptr;
    QAbstractButton* timeButton_ = nullptr;
    QWidget* actionBar_ = nullptr;
    QList<QAbstractButton*> actionButtons_;
    // The bar's opacity as drawn: it fades when the speaker starts or stops talking.
    qreal barShown_ = 0;
    bool wasSpeaking_ = false;
    QVariantAnimation* barFade_ = nullptr;
    QWidget* editBox_ = nullptr;
    QPlainTextEdit* editor_ = nullptr;
    Paragraph selecting_ = Paragraph::none;
    int selectionAnchor_ = 0;
    int selectionCursor_ = 0;
};

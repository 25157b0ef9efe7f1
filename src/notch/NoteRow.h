#pragma once

#include "clipboard/Note.h"

#include <QWidget>

// One note in the notes list: a pin for pinned notes, the title, and below it the
// preview, or how long ago the note was edited when it has a single line. A click
// selects it; the notes tab builds its context menu.
class NoteRow : public QWidget
{
    Q_OBJECT

public:
    NoteRow(const Note& note, bool selected, QWidget* parent = nullptr);

    const Note& note() const { return note_; }
    void setNote(const Note& note);
    bool selected() const { return selected_; }
    void setSelected(bool selected);
    // Whether the mouse is over the row.
    bool hovered() const { return hover_; }

    // The row's second line.
    QString secondLine() const;
    // The fill behind the row: brightest when selected, fainter under the mouse.
    QColor fillColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void clicked(QUuid id);
    void contextMenuRequested(QUuid id, const QPoint& globalPos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void setHover(bool hover);

    Note note_;
    bool selected_;
    bool hover_ = false;
    // Computed when the note is given, as the row is not refreshed on a timer.
    QString secondLine_;
};

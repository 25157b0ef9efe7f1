#pragma once

#include "meeting/library/Meeting.h"
#include "meeting/library/MeetingFileExport.h"
#include "ui/PopupMenu.h"

#include <QList>
#include <QUuid>
#include <QWidget>

class MeetingPlayer;
class MeetingReviewView;
class SymbolButton;

// The review's bottom bar: playback when the meeting has audio, then copy the minutes,
// save them to notes, translate the whole transcript and the export menu.
class ReviewExportBar : public QWidget
{
    Q_OBJECT

public:
    ReviewExportBar(MeetingReviewView& review, MeetingPlayer& player, QWidget* parent = nullptr);

    // Translates every turn that has text and no translation, one at a time, saving the
    // meeting after each answer. A second call while a run lasts does nothing.
    void translateAll();
    bool translating() const { return translating_; }

    // The export menu's entries as they stand now: the audio only while there is some.
    QList<PopupItem> exportItems();
    // Asks where to write and writes there; the audio mix is made off the GUI thread.
    void exportMeeting(MeetingExportFormat format);

    SymbolButton* copyButton() const { return copy_; }
    SymbolButton* notesButton() const { return notes_; }
    SymbolButton* translateButton() const { return translate_; }
    PopupMenu* exportMenu() const { return exportMenu_; }
    // "Translate the whole transcript into <language>" for the target language now.
    QString translateHelp() const;

signals:
    // An export has been written or has failed; the path it went to.
    void exported(const QString& path, bool ok);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void setTranslating(bool on);
    // Sends the next turn of `pending_` to the translator, or ends the run.
    void translateNext();
    void finishExport(const QString& path, bool ok);

    MeetingReviewView& review_;
    MeetingPlayer& player_;
    bool translating_ = false;
    // The turns of the run still to ask for, with their text as the run found it.
    QList<std::pair<QUuid, QString>> pending_;
    SymbolButton* copy_;
    SymbolButton* notes_;
    SymbolButton* translate_;
    PopupMenu* exportMenu_;
};

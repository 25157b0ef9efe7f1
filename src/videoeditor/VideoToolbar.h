#pragma once

#include "video/SegmentKind.h"

#include <QWidget>
#include <array>
#include <functional>
#include <map>
#include <optional>

class QLabel;

class SymbolButton;
class TextButton;

class VideoDoc;
class VideoEditorSession;

// The bar across the top of the video editor: undo history and file name on the left,
// the tools in a centred cluster, the file actions and the inspector switch on the
// right. It keeps no state: every enabled and active flag and every tooltip follows the
// document each time it changes.
class VideoToolbar : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kHeight = 52;
    // The window manager draws its title bar and buttons above the bar, not over it, so
    // the left side needs no more room than the right.
    static constexpr int kLeadingInset = 12;
    // The least room between two groups.
    static constexpr int kGroupGap = 12;

    // What the toolbar asks of the window; each one may be left empty.
    struct Actions {
        std::function<void()> copy;
        std::function<void()> save;
        std::function<void()> saveAs;
        std::function<void()> done;
        // Shows the source file in the file manager.
        std::function<void()> reveal;
        // Asks for a music file; nothing when the user cancelled.
        std::function<std::optional<QString>()> chooseMusic;
    };

    VideoToolbar(VideoEditorSession& session, Actions actions, QWidget* parent = nullptr);

    SymbolButton* undoButton() const { return undo_; }
    SymbolButton* redoButton() const { return redo_; }
    SymbolButton* selectButton() const { return select_; }
    SymbolButton* addButton(SegmentKind kind) const { return add_.at(kind); }
    SymbolButton* autoZoomButton() const { return autoZoom_; }
    SymbolButton* musicButton() const { return music_; }
    SymbolButton* backdropButton() const { return backdrop_; }
    SymbolButton* deleteButton() const { return delete_; }
    SymbolButton* revertButton() const { return revert_; }
    SymbolButton* revealButton() const { return reveal_; }
    TextButton* copyButton() const { return copy_; }
    TextButton* exportButton() const { return export_; }
    TextButton* doneButton() const { return done_; }
    // The left group, the centre cluster and the right group, in that order.
    std::array<QWidget*, 3> groups() const { return {left_, centre_, right_}; }
    SymbolButton* inspectorButton() const { return inspector_; }
    QLabel* fileNameLabel() const { return fileName_; }

    // The help text of an add button.
    static QString addHelp(SegmentKind kind);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void placeGroups();
    void onMusic();
    void onBackdrop();

    VideoDoc& doc_;
    VideoEditorSession& session_;
    Actions actions_;
    QWidget* left_;
    QWidget* centre_;
    QWidget* right_;
    SymbolButton* undo_;
    SymbolButton* redo_;
    QLabel* fileName_;
    SymbolButton* select_;
    std::map<SegmentKind, SymbolButton*> add_;
    SymbolButton* autoZoom_;
    SymbolButton* music_;
    SymbolButton* backdrop_;
    SymbolButton* delete_;
    SymbolButton* revert_;
    SymbolButton* reveal_;
    TextButton* copy_;
    TextButton* export_;
    TextButton* done_;
    SymbolButton* inspector_;
};

#pragma once

#include "capture/CaptureItem.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>

class CaptureButton;
class CaptureCoordinator;
class MainQueue;
class Pasteboard;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QAbstractButton;
class QuickChip;
class RecentThumb;
class RecordingState;
class Shortcuts;
class Workspace;

// The notch's capture page: the capture and record buttons, the capture-then chips, the
// links to open a file, the capture bar and the screenshot folder, and the strip of the
// newest capture files. The buttons collapse the notch and start their flow a moment
// later, once the panel is out of the picture. Main thread only.
class CaptureTab : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kActionDelayMs = 350;

    struct Services {
        // Folds the notch panel away.
        std::function<void()> collapse;
        CaptureCoordinator& capture;
        const Shortcuts& shortcuts;
        const RecordingState& recording;
        MainQueue& queue;
        Workspace& workspace;
        Pasteboard& pasteboard;
        CaptureActions actions;
        std::function<void()> showCaptureBar;
        // A movie into the video editor.
        std::function<void(const QString& path)> openVideo;
        // Where screenshots go, created when missing.
        std::function<QString()> screenshotFolder;
    };

    explicit CaptureTab(Services services, QWidget* parent = nullptr);

    QList<CaptureButton*> buttons() const;
    QList<QuickChip*> chips() const;
    QList<RecentThumb*> thumbs() const;
    QAbstractButton* openLink() const { return openLink_; }
    QAbstractButton* barLink() const { return barLink_; }
    QAbstractButton* folderLink() const { return folderLink_; }
    // The text the strip shows while there are no files; hidden otherwise.
    QLabel* emptyText() const { return empty_; }

    // A recent file into its editor; the notch stays open.
    void openRecent(const QString& path);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuildButtons();
    void rebuildStrip();
    void updateLinks();
    void collapse();
    // Collapses the notch now and runs `action` once it is out of the way.
    void collapseThenRun(const std::function<void()>& action);
    void copyFile(const QString& path);

    Services services_;
    QHBoxLayout* groups_;
    QWidget* groupsHost_;
    QScrollArea* scroll_;
    QHBoxLayout* strip_;
    QWidget* stripHost_;
    QLabel* empty_;
    QAbstractButton* openLink_;
    QAbstractButton* barLink_;
    QAbstractButton* folderLink_;
    QHash<QString, QPointer<RecentThumb>> thumbs_;
};

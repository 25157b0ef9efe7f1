#pragma once

#include "clipboard/ClipItem.h"
#include "video/ExportChoices.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class VideoDoc;
class VideoExport;

// Where an edited video goes and who hears of it: a new numbered file beside the source,
// a file picked in a save dialog, the clipboard, the file manager and the clipboard
// history. Main thread.
class VideoSaving : public QObject
{
    Q_OBJECT

public:
    // What saving asks of the rest of the desktop; tests hand in their own.
    struct Services {
        // The save dialog: a suggested file name in a folder; nothing when cancelled.
        std::function<std::optional<QString>(
            const QString& folder, const QString& name, ExportFormat format)>
            chooseFile;
        std::function<void(const ClipItem& clip)> addClip;
        // Puts the file on the clipboard as a file.
        std::function<void(const QString& path)> copyFile;
        std::function<void(const QString& path)> reveal;
        std::function<void()> refreshRecent;
        // Closes the editor window.
        std::function<void()> close;
    };
    // The desktop's own clipboard history and file manager. The save dialog is a widget,
    // which the window that owns the saving hands in; until then save as does nothing.
    static Services desktopServices();

    VideoSaving(VideoDoc& doc, VideoExport& exporter, Services services, QObject* parent = nullptr);

    // The first free name beside `source`: "<base> (đã sửa).<ext>", then numbered from 2.
    static QString editedFilePath(const QString& source, ExportFormat format);
    // The history entry for a saved file.
    static ClipItem fileClip(const QString& path);

    using Saved = std::function<void(std::optional<QString> path)>;
    // The source itself when nothing changed and the format is mp4; else a new edited
    // file. `done` gets the file, or nothing when the export failed or was refused.
    void save(Saved done = {});
    void saveAs();
    void copyFileToPasteboard();
    void saveAndClose();
    // The history entry, the recent captures and the message of a saved file.
    void showSaved(const QString& path);

private:
    void exportTo(const QString& path, Saved done);

    VideoDoc& doc_;
    VideoExport& exporter_;
    Services services_;
};

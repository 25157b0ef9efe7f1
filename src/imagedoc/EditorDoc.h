#pragma once

#include "clipboard/ClipItem.h"
#include "clipboard/OcrHelperProcess.h"
#include "core/BackgroundJob.h"
#include "core/KeptWork.h"
#include "core/MainQueue.h"
#include "core/SnapshotHistory.h"
#include "imagedoc/Annot.h"
#include "imagedoc/ImageSmarts.h"
#include "media/Backdrop.h"
#include "media/PixelBuffer.h"
#include "media/RGBA.h"

#include <QImage>
#include <QObject>
#include <QRectF>
#include <QUuid>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class QMimeData;
class ClipboardStore;
class Pasteboard;

// The state of one open image editor: the picture, its annotations, the drawing settings,
// the canvas's passing state, the backdrop, the caches of derived pictures and the undo
// history. The views read it and call its operations; every change is announced on
// changed(). GUI thread only.
class EditorDoc : public QObject
{
    Q_OBJECT

public:
    // One undo or redo step: what the user can take back. Tool, colour, width, styles,
    // zoom and the canvas state are not part of it.
    struct Snapshot {
        QImage base;
        std::vector<Annot> annots;
        Backdrop backdrop;
    };
    static constexpr int kUndoLimit = 100;

    // The analyses and the translator the smart actions use. Each delivers its answer
    // later on the GUI thread, and not at all once `receiver` is gone.
    struct Smarts {
        template <typename T> using Deliver = std::function<void(T)>;
        // What a translation answers: the text and the language the service found.
        struct Translation {
            QString translated;
            QString sourceLang;
        };
        using Translated = std::function<void(std::optional<Translation>)>;
        std::function<void(const QImage&, QObject* receiver, Deliver<QList<ImageSmarts::Line>>)>
            lines;
        std::function<void(const QImage&, QObject* receiver, Deliver<QList<QRectF>>)> faceRects;
        std::function<void(const QImage&, QObject* receiver, Deliver<QList<QRectF>>)>
            sensitiveRects;
        // A null image when no subject was found.
        std::function<void(const QImage&, QObject* receiver, Deliver<QImage>)> removeBackground;
        // From "auto" into the target, or into the alternate when the text is in the
        // target already; nothing when the request failed.
        std::function<void(const QString& text, const QString& to, const QString& alternate,
            QObject* receiver, Translated)>
            translateWithAlternate;
        std::function<void(const QString& text, const QString& from, const QString& to,
            QObject* receiver, Translated)>
            translate;
        std::function<QString()> targetLang;
        std::function<QString()> secondaryLang;
    };

    // What the document asks of the program around it. A service left empty is a thing
    // this document cannot do: save as does nothing, reading text finds none, recognised
    // text is only copied, copies go straight to the clipboard.
    struct Services {
        Smarts smarts;
        // The history that copies go through.
        ClipboardStore* clips = nullptr;
        // Where save as writes: the path the user chose, empty when cancelled.
        std::function<QString(const QString& proposedName)> chooseSavePath;
        // Reads the text of an image file; `done` runs later on the GUI thread with what
        // the reading came to.
        std::function<void(const QString& imagePath, OcrHelperProcess::Done done)> recognizeText;
        // Shows recognised text to the user.
        std::function<void(const QString& text)> showText;
        // Told after a picture was written into the pictures folder, for the recent list.
        std::function<void()> pictureWritten;
    };

    // `scale` is the image's pixels per point; exports record 72 × scale DPI. The picker
    // writes its colour to `pasteboard`; the window shows the document's messages for
    // their time on `queue`.
    EditorDoc(const QImage& image, double scale, MainQueue& queue, Pasteboard& pasteboard,
        Services services, QObject* parent = nullptr);
    // A document that asks nothing of the program around it.
    EditorDoc(const QImage& image, double scale, MainQueue& queue, Pasteboard& pasteboard);

    const QImage& base() const { return base_; }
    const QImage& original() const { return original_; }
    double scale() const { return scale_; }
    QSizeF imageSize() const { return QSizeF(base_.size()); }

    const std::vector<Annot>& annots() const { return annots_; }
    // A change the caller has recorded with pushUndo() first, if it is to be undone.
    void setAnnots(std::vector<Annot> annots);

    AnnotTool tool() const { return tool_; }
    void setTool(AnnotTool tool) { assign(tool_, tool); }
    // The user picks `tool`: any tool but select also ends the selection, which only
    // select works on. (setTool() alone keeps it, for the options bar that switches to the
    // selection's tool to restyle it.)
    void chooseTool(AnnotTool tool);
    const RGBA& color() const { return color_; }
    void setColor(const RGBA& color) { assign(color_, color); }
    double width() const { return width_; }
    void setWidth(double width) { assign(width_, width); }
    const std::map<AnnotTool, int>& styles() const { return styles_; }
    const std::optional<QUuid>& selectedID() const { return selectedID_; }
    void setSelectedID(const std::optional<QUuid>& id) { assign(selectedID_, id); }
    const std::optional<QUuid>& editingTextID() const { return editingTextID_; }
    void setEditingTextID(const std::optional<QUuid>& id) { assign(editingTextID_, id); }
    const std::optional<Annot>& draft() const { return draft_; }
    void setDraft(const std::optional<Annot>& draft) { assign(draft_, draft); }
    const std::optional<QRectF>& cropRect() const { return cropRect_; }
    void setCropRect(const std::optional<QRectF>& rect) { assign(cropRect_, rect); }
    const std::optional<QString>& busy() const { return busy_; }
    // The name of the file a save is writing, while it writes.
    const std::optional<QString>& saving() const { return saving_; }
    void setBusy(const std::optional<QString>& text) { assign(busy_, text); }
    const Backdrop& backdrop() const { return backdrop_; }
    // The backdrop panel's own edits: no undo step.
    void setBackdrop(const Backdrop& backdrop) { assign(backdrop_, backdrop); }

    // The steps back, oldest first, and forward, the next one last.
    const std::deque<Snapshot>& undoStack() const { return history_.undoSteps(); }
    const std::deque<Snapshot>& redoStack() const { return history_.redoSteps(); }
    bool canUndo() const { return history_.canUndo(); }
    bool canRedo() const { return history_.canRedo(); }

    // The style of the current tool, 0 when none was chosen.
    int currentStyle() const;
    // The tool whose styles the options bar offers: a selected annotation's, when that
    // tool has styles, else the current tool.
    AnnotTool styleTool() const;
    int activeStyle() const;
    // Remembers the style for the current tool, and restyles the selection when it is of
    // that tool or the current tool is select.
    void setStyle(int style);
    bool hasTranslation() const;

    // What the renderer draws from: the base image and its two effect copies. Each copy
    // is made in the background once per base image; one that a cover on the picture
    // needs is started here if it is not on its way, and is missing until it arrives.
    struct RenderInputs {
        QImage base;
        std::optional<QImage> pixelated;
        std::optional<QImage> blurred;
    };
    RenderInputs renderInputs();
    // The pixellated copy of the base image, once made: it is started with each new base
    // image and changed() announces its arrival.
    const std::optional<QImage>& pixelated() const { return pixelated_.image; }
    const std::optional<QImage>& blurred() const { return blurred_.image; }
    // Starts making the blurred copy of the whole picture in the background, unless it
    // exists or is on its way; an export that comes first makes it itself.
    void prepareBlurredCopy();

    // Replaces the picture, once any erase still being filled has landed; the caches
    // follow it.
    void setBase(const QImage& image);
    // The bytes of the base image for sampling and erasing, made on first need.
    const PixelBuffer* pixelBuffer();

    void pushUndo();
    void undo();
    void redo();
    // Applies a snapshot: the selection and text editing end, tool, colour, width and
    // zoom stay.
    void restore(const Snapshot& snapshot);

    void deleteSelected();
    // Cuts the picture to the crop frame, rounded outwards; a frame of 8 pixels or less
    // in either direction is dropped.
    void applyCrop();
    // One more than the highest counter; numbers are never reused.
    int nextCounterNumber() const;
    // Paints the rectangle over from its surroundings. The fill is made in the background
    // and lands as one undo step with its message; erases made meanwhile wait their turn
    // and each fills the picture the one before produced.
    void erase(const QRectF& rect);
    // Whether an erase is still being filled. Undo, redo, crop, a new picture and the
    // exports wait for it without holding up the GUI thread: they run, in the order they
    // were asked for, once the erases asked for before them have landed.
    bool isErasing() const { return filling_; }
    // Waits for the erases still being filled and lands them now, for a caller that must
    // have the picture at once (a debug dump); never for what the user does.
    void finishErases();
    // `image` with `rect` painted over from its surroundings, as an erase leaves it;
    // nothing when the pixels cannot be had. Safe on any thread.
    static std::optional<QImage> filledOver(const QImage& image, const QRectF& rect);
    // Takes the colour of that pixel for the next annotations and copies its hex code.
    void pickColor(const QPointF& point);
    // Runs `then` once the long operation or erase now running has finished, at once when
    // none is.
    void afterBusy(std::function<void()> then);

    // What the canvas gestures do to the document.
    // A press on an annotation with the select tool: one undo step; with `duplicate` a
    // copy goes on top and is the one selected. Answers the selected annotation's id, or
    // nothing when `id` names none.
    std::optional<QUuid> pressAnnotation(const QUuid& id, bool duplicate);
    // A new text (then being typed) or counter at `point`, one undo step each.
    QUuid placeText(const QPointF& point) { return placeAt(AnnotTool::text, point); }
    QUuid placeCounter(const QPointF& point) { return placeAt(AnnotTool::counter, point); }
    // Typing into the text being edited: no undo step.
    void setEditingText(const QString& text);
    // Ends typing; a text left empty goes away without an undo step of its own.
    void commitText();
    // Adds the dragged-out annotation, unless it is too small to mean anything; an erase
    // shape erases instead.
    void commitDraft();
    // Back to the picture as opened, without annotations or backdrop, in one undo step.
    void revertToOriginal();
    // Switches the backdrop on, an undo step when it was off.
    void switchOnBackdrop();

    // The topmost annotation within 8 pixels of `point`.
    std::optional<Annot> hitTest(const QPointF& point) const;
    // Restyle the selection from the options bar, one undo step each; nothing selected,
    // nothing recorded.
    void setSelectedColor(const RGBA& color);
    void setSelectedWidth(double width);
    // The blurred cover of the picture for the backdrop preset that paints with it, 480
    // pixels wide, made once per base image.
    std::optional<QImage> coverPreview();

    // The file formats a picture leaves the editor in.
    enum class ImageType { png, jpeg, heic, tiff };
    // By the name's extension, in any case; PNG for anything else.
    static ImageType imageTypeForName(const QString& fileName);
    // The picture as exported: annotations drawn on the base image, on its backdrop when
    // that is on. Nothing when drawing failed.
    std::optional<QImage> exportImage();
    // What an exported picture is drawn from, as copies that any thread may read.
    struct ExportInputs {
        QImage base;
        std::vector<Annot> annots;
        std::optional<QImage> pixelated;
        std::optional<QImage> blurred;
        Backdrop backdrop;
    };
    // The exports take it once the erases asked for before them have landed; anyone else
    // gets the erases landed first.
    ExportInputs exportInputs();
    // Draws the exported picture in the background and hands it over on the GUI thread;
    // never when drawing failed or the document is gone by then.
    void exportImageLater(std::function<void(const QImage&)> done);
    // Safe on any thread.
    static std::optional<QImage> renderFlat(const ExportInputs& inputs);
    static std::optional<QImage> renderExport(const ExportInputs& inputs);
    // `image` in `type` at 72 × `scale` DPI; `quality` (0 to 1) for the lossy types, and
    // for PNG `fastPng` (the fastest compression, spread over a few threads) or anything
    // else (the usual). Safe on any thread.
    static constexpr double fastPng = -1;
    static std::optional<QByteArray> encode(
        QImage image, ImageType type, double quality, double scale);
    std::optional<QByteArray> encoded(ImageType type, double quality);
    // Puts the exported picture on the clipboard as PNG, through the history when there
    // is one so that the copy is recorded once.
    // `announce`: whether to say so in a toast; "Done" leaves the word to its save.
    void copyImage(bool announce = true);
    // Writes a JPEG copy into the pictures folder and puts the file on the clipboard; the
    // toast tells its size and how much smaller than a PNG it came out.
    void compressAndCopy();
    // Whole percent saved by the JPEG over the PNG, never below 0.
    static int savingPercent(qint64 pngBytes, qint64 jpegBytes);
    // Reads the text of the annotated picture (no backdrop), copies it and shows it; the
    // picture goes through a temporary PNG that is deleted afterwards.
    void copyTextViaOCR();
    // Saves a PNG into the pictures folder; the toast tells whether it was written.
    void saveToFolder();
    // Copies, saves, then closes the window, but only once the picture is safely
    // written: a failed save keeps the window and its annotations open and says why.
    void copySaveAndClose();
    // Asks where to save, then writes in the background; the toast tells how it went.
    void saveAs();
    // Writes the exported picture to `path` in the background: into a temporary file
    // beside it, renamed over it once complete, so a failure never leaves half a
    // picture. `done` gets what went wrong (the system's words for a failed write, else the
    // file name), empty on success; nothing when the document is gone by then. While one
    // save writes, another is refused with word of the one running, and `done` never runs.
    // A quit meanwhile finishes the write (KeptWork).
    void saveTo(const QString& path, std::function<void(const QString& error)> done);

    const Services& services() const { return services_; }
    MainQueue& queue() const { return queue_; }

    // Lays the translation of each text line over it, coloured like the picture, in one
    // undo step; with translations present, takes them all off instead.
    void translateImage();
    // Covers each face, or each piece of personal data, with a blur in the remembered
    // blur style: one undo step, none when nothing is found.
    void redactFaces();
    void redactSensitiveInfo();
    // Makes everything but the subject transparent, as one undo step.
    void removeBackground();
    // The covers of a finder's rectangles, clipped to the picture; `doneKey` is the counted
    // text that reports how many were covered.
    void coverRects(
        const QList<QRectF>& rects, const QString& emptyMessage, const QString& doneKey);

signals:
    void changed();
    // The picture is safely out and the window may close.
    void closeRequested();
    // What an operation has to tell the user, once it is done ("Image copied", "Saved
    // shot.png", "No text found in image"), and what went wrong when it failed.
    void reported(const QString& message);
    void failed(const QString& message);

private:
    // The outputs above, each holding its KeptWork from the request to the last step.
    void copyImageKept(bool announce, KeptWork::Hold kept);
    void compressAndCopyKept(KeptWork::Hold kept);
    template <typename T, typename V> void assign(T& field, V&& value)
    {
        field = std::forward<V>(value);
        emit changed();
    }
    QUuid placeAt(AnnotTool tool, const QPointF& point);
    // Spaces and tabs off both ends; line breaks stay.
    static QString trimmedOfBlanks(QString text);
    void saveIntoPictures(std::function<void()> afterSaved);
    // Says so when a save is writing: the picture is not written twice at once.
    bool refusedWhileSaving();
    void writePicture(
        const QString& path, std::function<void(const QString& error)> done, KeptWork::Hold kept);
    // Onto the clipboard through the history, recorded once, or straight when there is
    // no history.
    static void copyThroughHistory(
        ClipboardStore* clips, Pasteboard& pasteboard, const ClipItem& clip, QMimeData* direct);
    void translateLines(const QList<ImageSmarts::Line>& lines);
    void translateEachLine(const QList<ImageSmarts::Line>& lines, QStringList translations);
    void placeTranslations(const QList<ImageSmarts::Line>& lines, const QStringList& translations);
    void runFinder(const QString& busyText,
        const std::function<void(const QImage&, QObject*, Smarts::Deliver<QList<QRectF>>)>& finder,
        const QString& emptyMessage, const QString& doneKey);
    Annot* selectedAnnot();
    const Annot* selectedAnnot() const;
    Snapshot current() const;

    MainQueue& queue_;
    Pasteboard& pasteboard_;
    Services services_;

    QImage base_;
    std::vector<Annot> annots_;
    AnnotTool tool_ = AnnotTool::arrow;
    RGBA color_{0.93, 0.22, 0.26, 1};
    double width_ = 6;
    std::map<AnnotTool, int> styles_;
    std::optional<QUuid> selectedID_;
    std::optional<QUuid> editingTextID_;
    std::optional<Annot> draft_;
    std::optional<QRectF> cropRect_;
    std::optional<QString> busy_;
    std::optional<QString> saving_;
    Backdrop backdrop_;
    double scale_;

    // A copy of the whole picture with an effect applied, for the covers that show it.
    struct EffectCopy {
        std::optional<QImage> image;
        qint64 makingKey = 0; // the base image whose copy is on its way
    };
    using Effect = std::optional<QImage> (*)(const QImage&);
    // Starts making the copy of the current base image, unless it exists or is on its
    // way; a copy that arrives for a base image replaced meanwhile is dropped.
    void prepareCopy(EffectCopy EditorDoc::*copy, Effect effect);
    EffectCopy pixelated_;
    EffectCopy blurred_;
    void startFill(const QRectF& rect);
    void landFill(std::optional<QImage> image);
    // While an erase is being filled, keeps `step` to run after it (and after what was
    // kept before it) and answers true; answers false when nothing is being filled.
    bool afterErases(std::function<void()> step);
    // The picture replaced without a word: the caller announces it.
    void replaceBase(const QImage& image);
    // The erases and operations waiting behind the erase being filled, oldest first.
    std::deque<std::function<void()>> waitingForErases_;
    BackgroundJob<std::optional<QImage>> fill_;
    bool filling_ = false;
    std::optional<PixelBuffer> pixelsCache_;
    std::optional<QImage> coverCache_;
    // Recorded before each change the user can take back.
    SnapshotHistory<Snapshot> history_{kUndoLimit};
    QImage original_;
};

// The points (t × width, 0.72 × height) for t from `from` by `by`, including `through`
// when a step lands on it: the sample stroke of the debug demo.
std::vector<QPointF> demoLinePoints(
    double from, double through, double by, double width, double height);

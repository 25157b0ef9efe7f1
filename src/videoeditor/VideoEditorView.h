#pragma once

#include <QWidget>

class QBoxLayout;
class QHBoxLayout;
class QVariant;
class QVariantAnimation;
class QVBoxLayout;

class VideoDoc;
class VideoEditorSession;
class VideoExport;

// The editor's root view: the toolbar, the stage with the inspector column beside it,
// the transport bar and the timeline, stacked; over them the message capsule and, while
// an export runs, the dimmed export card. Everything follows the document and the
// export; during an export nothing under the card reacts.
class VideoEditorView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kInspectorWidth = 339;

    VideoEditorView(VideoEditorSession& session, VideoExport& exporter, QWidget* toolbar,
        QWidget* stage, QWidget* parent = nullptr);

    // The places the other parts of the editor go. Each starts as an empty placeholder;
    // setting one replaces it, and the view takes ownership of the new widget. The
    // inspector column is always kInspectorWidth wide and shown only while the document
    // says so.
    void setInspector(QWidget* inspector);
    void setTransport(QWidget* transport);
    void setTimeline(QWidget* timeline);
    QWidget* inspector() const { return inspector_; }
    QWidget* transport() const { return transport_; }
    QWidget* timeline() const { return timeline_; }
    QWidget* toolbar() const { return toolbar_; }
    QWidget* stage() const { return stage_; }

    // The message capsule, shown while the document has a message.
    QWidget* toastCapsule() const { return toast_; }
    // The symbol before the message: a check mark, or a warning sign for a failure.
    QString toastSymbol() const;
    // The dimming with the export card, shown while exporting.
    QWidget* exportCover() const { return cover_; }
    // The percentage the card shows for `progress` (0…1): truncated, never rounded up.
    static QString percentText(double progress);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void placeOverlays();
    QWidget* replace(QWidget* old, QWidget* replacement, QBoxLayout* layout);
    static void slide(QVariantAnimation* animation, QVariant from, QVariant to);

    VideoDoc& doc_;
    VideoEditorSession& session_;
    VideoExport& exporter_;
    QWidget* content_;
    QVBoxLayout* column_;
    QHBoxLayout* row_;
    QWidget* toolbar_;
    QWidget* stage_;
    QWidget* inspector_;
    QWidget* transport_;
    QWidget* timeline_;
    QWidget* toast_;
    QWidget* cover_;
    QVariantAnimation* inspectorSlide_;
    QVariantAnimation* toastSlide_;
    bool inspectorShown_ = true;
    bool toastShown_ = false;
};

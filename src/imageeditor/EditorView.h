#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QScrollArea;

class AnnotCanvas;
class BackdropPanel;
class CanvasStage;
class EditorDoc;
class EditorSession;
class EditorToolbar;
class OptionsBar;
class StatusCapsule;
class TipsStrip;
class ToolPalette;

// Everything inside an editor window: toolbar, options bar and tips strip on top, then
// the palette, the canvas on its backdrop and, when asked for, the backdrop panel; the
// busy text or the last toast floats over the bottom edge.
class EditorView : public QWidget
{
    Q_OBJECT

public:
    EditorView(EditorSession& session, bool tipsHidden,
        std::function<void(const QImage&, double)> pin = {}, QWidget* parent = nullptr);

    void setTipsHidden(bool hidden);
    bool tipsShown() const;

    EditorToolbar* toolbar() const { return toolbar_; }
    OptionsBar* optionsBar() const { return optionsBar_; }
    TipsStrip* tipsStrip() const { return tips_; }
    ToolPalette* palette() const { return palette_; }
    AnnotCanvas* canvas() const { return canvas_; }
    // None while the panel is closed.
    BackdropPanel* backdropPanel() const { return panel_; }
    QScrollArea* canvasArea() const { return area_; }
    // What the capsule at the bottom says, empty when it is hidden.
    QString statusText() const;
    bool statusBusy() const;

    // Fits the zoom to the visible canvas area.
    void fitZoom();

signals:
    void tipsHideRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();

    EditorDoc& doc_;
    EditorSession& session_;
    EditorToolbar* toolbar_ = nullptr;
    OptionsBar* optionsBar_ = nullptr;
    TipsStrip* tips_ = nullptr;
    ToolPalette* palette_ = nullptr;
    QScrollArea* area_ = nullptr;
    CanvasStage* stage_ = nullptr;
    AnnotCanvas* canvas_ = nullptr;
    BackdropPanel* panel_ = nullptr;
    QWidget* work_ = nullptr;
    StatusCapsule* status_ = nullptr;
    bool fitted_ = false;
    bool fittedEnabled_ = false;
    int fittedAspect_ = 0;
};

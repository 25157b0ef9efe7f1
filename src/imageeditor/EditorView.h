#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QScrollArea;
class QVariantAnimation;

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
    // How far the capsule has faded in, 0 while it is hidden.
    qreal statusOpacity() const;
    // How much of the backdrop panel has slid in: 0 out, 1 all in.
    qreal backdropPanelShown() const;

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
    void slidePanel(int width);
    void slideEnded();
    void refit();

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
    // The panel on its way out, gone once the slide ends.
    BackdropPanel* leaving_ = nullptr;
    QWidget* work_ = nullptr;
    QWidget* slot_ = nullptr;
    QVariantAnimation* slide_ = nullptr;
    bool refitAfterSlide_ = false;
    StatusCapsule* status_ = nullptr;
    bool fitted_ = false;
    bool fittedEnabled_ = false;
    int fittedAspect_ = 0;
};

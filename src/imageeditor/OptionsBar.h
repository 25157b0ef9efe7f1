#pragma once

#include "imagedoc/AnnotTool.h"
#include "media/RGBA.h"

#include <QWidget>
#include <array>
#include <optional>
#include <vector>

class QAbstractButton;
class QLabel;
class QShortcut;
class QStackedWidget;
class QHBoxLayout;
class TextButton;

class SymbolButton;

class EditorDoc;
class EditorSession;

// The editor's second row: what the current tool can be set to (colours, widths and
// styles, or the crop, eraser and picker bars), then the delete and revert buttons, the
// size of the exported picture and the zoom.
class OptionsBar : public QWidget
{
    Q_OBJECT

public:
    static const std::array<RGBA, 9>& palette();
    // Line widths in points; the document keeps pixels, so they are multiplied by its scale.
    static const std::array<int, 4>& widths();

    // What the leading part shows.
    enum class Mode { crop, erase, picker, drawing };

    explicit OptionsBar(EditorSession& session, QWidget* parent = nullptr);

    Mode mode() const;
    TextButton* applyButton() const { return apply_; }
    TextButton* cancelButton() const { return cancel_; }
    const std::vector<QAbstractButton*>& colorSwatches() const { return colorSwatches_; }
    const std::vector<QAbstractButton*>& widthSwatches() const { return widthSwatches_; }
    // The swatch is drawn as the current colour, or width.
    bool colorCurrent(int index) const;
    bool widthCurrent(int index) const;
    const std::vector<SymbolButton*>& styleButtons() const { return styleButtons_; }
    SymbolButton* deleteButton() const { return delete_; }
    SymbolButton* revertButton() const { return revert_; }
    QString sizeText() const;
    QString zoomText() const;
    QString pickedText() const;
    SymbolButton* zoomOutButton() const { return zoomOut_; }
    SymbolButton* zoomInButton() const { return zoomIn_; }
    QAbstractButton* zoomResetButton() const { return zoomReset_; }

    static double zoomedOut(double zoom);
    static double zoomedIn(double zoom);
    // The whole percent, truncated.
    static QString percentText(double zoom);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();
    void rebuildStyles(AnnotTool styleTool);
    QWidget* makeCropBar();
    QWidget* makeHintBar(const char* symbol, const char* text, bool withColour);
    QWidget* makeDrawingBar();

    EditorDoc& doc_;
    EditorSession& session_;
    QStackedWidget* leading_ = nullptr;
    TextButton* apply_ = nullptr;
    TextButton* cancel_ = nullptr;
    std::vector<QShortcut*> applyKeys_;
    std::vector<QAbstractButton*> colorSwatches_;
    std::vector<QAbstractButton*> widthSwatches_;
    QWidget* styleDivider_ = nullptr;
    QHBoxLayout* styleRow_ = nullptr;
    std::vector<SymbolButton*> styleButtons_;
    std::optional<AnnotTool> stylesFor_;
    QWidget* pickedSwatch_ = nullptr;
    QLabel* pickedHex_ = nullptr;
    SymbolButton* delete_ = nullptr;
    SymbolButton* revert_ = nullptr;
    QLabel* size_ = nullptr;
    SymbolButton* zoomOut_ = nullptr;
    QAbstractButton* zoomReset_ = nullptr;
    SymbolButton* zoomIn_ = nullptr;
};

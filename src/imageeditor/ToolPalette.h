#pragma once

#include "imagedoc/AnnotTool.h"

#include <QWidget>
#include <map>

class QAbstractButton;
class QLabel;
class QScrollArea;

class EditorDoc;

// The left column of the editor: the drawing tools in three named groups, the current
// one highlighted, and its name and hint at the foot.
class ToolPalette : public QWidget
{
    Q_OBJECT

public:
    // The narrowest the palette is; it widens to its longest tool row.
    static constexpr int kWidth = 168;

    struct Group {
        const char* title;
        std::vector<AnnotTool> tools;
    };
    // Translation overlays come from a smart action, so that tool is in no group.
    static const std::vector<Group>& groups();

    explicit ToolPalette(EditorDoc& doc, QWidget* parent = nullptr);

    // What a row does: leaves crop (dropping its frame) and ends text typing, leaving the
    // text as typed.
    void choose(AnnotTool tool);

    // The row of `tool`, none for a tool in no group.
    QAbstractButton* row(AnnotTool tool) const;
    bool rowActive(AnnotTool tool) const;
    QString infoTitle() const;
    QString infoHint() const;
    // Tools lie above or below the part of the list in view, and the list shows it.
    bool moreAbove() const;
    bool moreBelow() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();
    void placeMoreHints();

    EditorDoc& doc_;
    std::map<AnnotTool, QAbstractButton*> rows_;
    QScrollArea* scroll_ = nullptr;
    QWidget* moreAbove_ = nullptr;
    QWidget* moreBelow_ = nullptr;
    QLabel* infoSymbol_ = nullptr;
    QLabel* infoTitle_ = nullptr;
    QLabel* infoHint_ = nullptr;
    std::optional<AnnotTool> shown_;
};

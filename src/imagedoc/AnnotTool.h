#pragma once

#include <QString>
#include <array>
#include <optional>
#include <vector>

// The kinds of annotation, in palette order. The raw text of each is its name.
enum class AnnotTool {
    select,
    crop,
    pen,
    highlighter,
    rect,
    ellipse,
    arrow,
    line,
    text,
    counter,
    blur,
    spotlight,
    magnifier,
    erase,
    picker,
    translation,
};

// One style a tool can be drawn in: its symbol and its label, already translated.
struct ToolStyle {
    QString symbol;
    QString label;
};

// Every tool in palette order.
const std::array<AnnotTool, 16>& allAnnotTools();

QString rawValue(AnnotTool tool);
// Exactly the sixteen names; anything else (other case, empty) gives none.
std::optional<AnnotTool> annotToolFromRaw(const QString& raw);

// The key that picks the tool; translation has none and answers a lone NUL character.
QString letter(AnnotTool tool);
QString symbol(AnnotTool tool);
// The texts below are translated each time they are read.
QString label(AnnotTool tool);
QString title(AnnotTool tool);
QString hint(AnnotTool tool);
// The styles in the order their index is stored in Annot::style; empty for tools with one
// look. Built anew on every call.
std::vector<ToolStyle> styleOptions(AnnotTool tool);

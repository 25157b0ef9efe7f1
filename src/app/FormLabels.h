#pragma once

#include <QString>

class QLabel;
class QWidget;

// The texts of the settings and first-run windows: plain text always (translations are
// never read as markup), in a few fixed styles.
namespace FormLabels
{

// Wraps over as many lines as it needs.
QLabel* text(const QString& text);
// A smaller, dimmed explanation under a title or a control.
QLabel* caption(const QString& text);
// A row's title.
QLabel* title(const QString& text = {});
// The caption size for any other widget (a link-styled button).
void useCaptionFont(QWidget* widget);

} // namespace FormLabels

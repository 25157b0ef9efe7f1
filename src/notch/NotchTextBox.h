#pragma once

#include <QWidget>

class QPlainTextEdit;

// A multi-line plain-text box on the notch's black: white text in the system font at 13,
// no scroll bars, on a rounded translucent white field. Pasted rich text arrives as plain
// text.
class NotchTextBox : public QWidget
{
    Q_OBJECT

public:
    // `fillOpacity` is the opacity of the white field behind the text.
    explicit NotchTextBox(qreal fillOpacity, QWidget* parent = nullptr);

    QPlainTextEdit* editor() const { return editor_; }
    // Shown in faint white while the box is empty.
    void setPlaceholder(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal fillOpacity_;
    QPlainTextEdit* editor_;
};

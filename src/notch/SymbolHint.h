#pragma once

#include <QWidget>

// A quiet hint in an empty place of the notch: a large symbol over a line or two of
// centred text, in white at hint opacity. It takes the full width it is given and is as
// tall as its content.
class SymbolHint : public QWidget
{
    Q_OBJECT

public:
    // `text` is already localised; line breaks in it start new lines.
    SymbolHint(const QString& symbol, const QString& text, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    QString text_;
};

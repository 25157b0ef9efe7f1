#pragma once

#include <QWidget>

// Explanatory text in the dim colour that wraps between words onto as many lines as it
// needs; its height always follows its width.
class HintText : public QWidget
{
    Q_OBJECT

public:
    explicit HintText(const QString& text, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    // The text with its Japanese words joined, as it is laid out.
    QString shown_;
};

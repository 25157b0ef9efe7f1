#pragma once

#include <QWidget>
#include <functional>

// A label pill beside a value pill 66 wide, or as wide as its value needs and the label
// leaves room for; a value wider than that takes two lines and the row grows to them. With a reset
// action the label pill ends in a small reset symbol that calls it.
class ValueRow : public QWidget
{
    Q_OBJECT

public:
    ValueRow(const QString& label, const QString& value, std::function<void()> reset = nullptr,
        QWidget* parent = nullptr);

    QString label() const { return label_; }
    QString value() const { return value_; }
    void setValue(const QString& value);
    // The reset symbol, or nothing without a reset action.
    QWidget* resetButton() const { return resetButton_; }
    QRectF labelPill() const;
    QRectF valuePill() const;
    static QFont labelFont();
    static QFont valueFont();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    qreal valueWidthAt(int rowWidth) const;
    int heightAt(int rowWidth) const;
    void placeReset();

    QString label_;
    QString value_;
    QWidget* resetButton_ = nullptr;
};

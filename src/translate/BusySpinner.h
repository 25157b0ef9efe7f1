#pragma once

#include <QVariantAnimation>
#include <QWidget>

// The small spinning indicator of a request that is running: an arc that turns while
// the widget is shown.
class BusySpinner : public QWidget
{
    Q_OBJECT

public:
    explicit BusySpinner(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {kSide, kSide}; }
    bool spinning() const { return turn_.state() == QAbstractAnimation::Running; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    static constexpr int kSide = 12;
    QVariantAnimation turn_;
};

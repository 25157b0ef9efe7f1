#pragma once

#include <QVariantAnimation>
#include <QWidget>

class PaintedButton;
class QLabel;
class RecordingState;

// What the collapsed notch shows while a screen recording runs: a pulsing red dot and the
// time recorded so far on one side of the notch, a red stop button on the other.
class RecordingPill : public QWidget
{
    Q_OBJECT

public:
    explicit RecordingPill(const RecordingState& recording, QWidget* parent = nullptr);

    // The camera notch the pill leaves room for; its height is the pill's.
    void setNotchSize(const QSizeF& size);

    // "mm:ss" of whole seconds; the minutes go on past 59 rather than turning into hours.
    static QString elapsedText(double seconds);

    QString clockText() const;
    PaintedButton* stopButton() const { return stop_; }
    qreal dotOpacity() const { return dotOpacity_; }
    bool pulsing() const { return pulse_.state() == QAbstractAnimation::Running; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void updateClock();

    const RecordingState& recording_;
    QWidget* dot_;
    QLabel* clock_;
    QWidget* gap_;
    PaintedButton* stop_;
    QVariantAnimation pulse_;
    qreal dotOpacity_ = 1;
    // The opacity the dot was last asked to repaint at.
    qreal shownOpacity_ = 1;
};

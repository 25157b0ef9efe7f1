#pragma once

#include <QTimer>
#include <QWidget>

class TextButton;
class LevelBars;
class MeetingRecorder;
class MeetingUI;
class PaintedButton;
class Shortcuts;

// What the collapsed notch shows beside the camera notch while a meeting is under way:
// on the left the status (a red dot, orange while paused, the meeting time and a level
// meter), which shows or hides the meeting window; on the right a red button that ends
// the meeting. The notch decides when it shows.
class MeetingPill : public QWidget
{
    Q_OBJECT

public:
    MeetingPill(MeetingRecorder& recorder, MeetingUI& window, const Shortcuts& shortcuts,
        QWidget* parent = nullptr);

    // The display text of the meeting hot key; empty while it is switched off.
    static QString hotKeyText(const Shortcuts& shortcuts);

    // The camera notch the pill leaves room for; its height is the pill's.
    void setNotchSize(const QSizeF& size);

    PaintedButton* statusButton() const { return status_; }
    TextButton* stopButton() const { return stop_; }
    LevelBars* meter() const { return meter_; }
    QWidget* gap() const { return gap_; }
    QColor dotColor() const;
    QString clockText() const { return clock_; }
    // The meeting time is read afresh each second while the pill shows.
    bool clockRunning() const { return timer_.isActive(); }
    void updateClock();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void updateLevel();
    void toggleWindow();

    MeetingRecorder& recorder_;
    MeetingUI& window_;
    const Shortcuts& shortcuts_;
    PaintedButton* status_;
    LevelBars* meter_;
    QWidget* gap_;
    TextButton* stop_;
    QString clock_;
    QTimer timer_;
};

#pragma once

#include <QRect>
#include <QTimer>
#include <QWidget>

class MeetingControl;
class MeetingRootView;
class MeetingUI;
class PanelWindowHints;
class QScreen;
class QSettings;

// The meeting window: a tool window above the others on every desktop. Opened by the
// user it takes the keyboard; brought forward by a finished meeting it leaves the
// keyboard where it is. Escape and the close button only hide it; the recording and the
// mode stay as they are. It remembers where it was.
class MeetingPanel : public QWidget
{
    Q_OBJECT

public:
    // Where the place is kept in the settings file.
    static constexpr const char* kFrameKey = "VelmoratixMeeting";

    MeetingPanel(MeetingUI& ui, MeetingControl& control, QSettings& settings,
        PanelWindowHints& hints, QWidget* parent = nullptr);
    ~MeetingPanel() override;

    // The first frame on a screen whose free area is `available`: 440 wide, as high as
    // the area less 40 up to 820, 14 in from its right edge and 10 below its top.
    static QRect initialFrame(const QRect& available);

    // Shows the window above the others without activating it.
    void orderFront();
    // Shows it above the others and makes it the active window, so that Escape and the
    // setup's keys work at once. On X11 Qt asks the window manager with the time of the
    // user's last input, once the window is mapped.
    void orderFrontAndActivate();

    MeetingRootView* rootView() const { return root_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void saveFrame();

    QSettings& settings_;
    PanelWindowHints& hints_;
    MeetingRootView* root_;
    // Writes the place once a move or resize has settled.
    QTimer saveSoon_;
};

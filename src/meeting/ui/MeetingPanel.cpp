#include "meeting/ui/MeetingPanel.h"

#include "core/TextLookup.h"
#include "meeting/ui/MeetingRootView.h"
#include "platform/PanelWindowHints.h"
#include "ui/Theme.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QSettings>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

namespace
{
constexpr int kWidth = 440;
constexpr int kTallest = 820;
constexpr int kBottomRoom = 40;
constexpr int kRightInset = 14;
constexpr int kTopInset = 10;
constexpr QSize kSmallest(360, 440);
constexpr int kSaveDelayMs = 500;
} // namespace

MeetingPanel::MeetingPanel(MeetingUI& ui, MeetingControl& control, QSettings& settings,
    PanelWindowHints& hints, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
    , settings_(settings)
    , hints_(hints)
    , root_(new MeetingRootView(ui, control, this))
{
    setObjectName(QStringLiteral("MeetingPanel"));
    setWindowTitle(L("Ghi biên bản cuộc họp"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Closing only hides it: the same window comes back with its mode and views.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_QuitOnClose, false);
    Theme::applyDarkLook(this);
    QPalette dark = palette();
    dark.setColor(QPalette::Window, Theme::Meeting::background());
    setPalette(dark);
    setAutoFillBackground(true);
    setMinimumSize(kSmallest);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(root_);

    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen && !QGuiApplication::screens().isEmpty())
        screen = QGuiApplication::screens().first();
    // Without any screen there is no free area to measure: the largest frame at the origin.
    const QRect frame
        = initialFrame(screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080));
    // The place is the window's outer corner, title bar included, so that the window
    // manager's frame stays on the screen.
    resize(frame.size());
    move(frame.topLeft());
    const QByteArray saved = settings_.value(QLatin1String(kFrameKey)).toByteArray();
    if (!saved.isEmpty())
        restoreGeometry(saved);

    saveSoon_.setSingleShot(true);
    saveSoon_.setInterval(kSaveDelayMs);
    connect(&saveSoon_, &QTimer::timeout, this, &MeetingPanel::saveFrame);
}

MeetingPanel::~MeetingPanel()
{
    if (saveSoon_.isActive())
        saveFrame();
}

QRect MeetingPanel::initialFrame(const QRect& available)
{
    const int height = std::min(available.height() - kBottomRoom, kTallest);
    return QRect(available.x() + available.width() - kWidth - kRightInset,
        available.y() + kTopInset, kWidth, height);
}

void MeetingPanel::orderFront()
{
    // The window manager reads the desktop and state before mapping; once mapped it
    // only takes requests.
    winId(); // makes the native window, so that it can carry the hints before it shows
    hints_.keepOnEveryDesktop(windowHandle());
    const bool wasHidden = !isVisible();
    show();
    raise();
    if (wasHidden)
        hints_.keepOnEveryDesktop(windowHandle());
}

void MeetingPanel::orderFrontAndActivate()
{
    orderFront();
    activateWindow();
}

void MeetingPanel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MeetingPanel::mousePressEvent(QMouseEvent* event)
{
    // A press that no control took lands on the background, which takes the keyboard
    // and moves the window.
    if (!isActiveWindow())
        activateWindow();
    if (event->button() == Qt::LeftButton && windowHandle() && windowHandle()->startSystemMove())
        return;
    QWidget::mousePressEvent(event);
}

void MeetingPanel::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    if (isVisible())
        saveSoon_.start();
}

void MeetingPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (isVisible())
        saveSoon_.start();
}

void MeetingPanel::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    saveSoon_.stop();
    saveFrame();
}

void MeetingPanel::saveFrame()
{
    settings_.setValue(QLatin1String(kFrameKey), saveGeometry());
}

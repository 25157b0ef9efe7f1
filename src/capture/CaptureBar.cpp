#include "capture/CaptureBar.h"

#include "capture/CaptureBarPanel.h"
#include "capture/RecordingState.h"
#include "core/MainQueue.h"
#include "core/TextLookup.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

CaptureBar::CaptureBar(Services services, QObject* parent)
    : QObject(parent)
    , services_(std::move(services))
{
}

CaptureBar::~CaptureBar()
{
    delete current_;
}

QRect CaptureBar::placement(const QSize& size, const QRect& available)
{
    const int x = available.left() + (available.width() - size.width()) / 2;
    return {QPoint(x, available.top() + kTopOffset), size};
}

void CaptureBar::show()
{
    close();
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // No screen at all: there is nowhere to show it.
    if (!screen)
        return;

    const CaptureActions& a = services_.actions;
    const QList<CaptureBarPanel::Group> groups = {
        {L("Chụp ảnh"), CaptureItems::captureItems(a, services_.shortcuts)},
        {L("Quay video"), CaptureItems::recordItems(a, services_.shortcuts, services_.recording)},
        {L("Chụp rồi làm ngay"), CaptureItems::quickItems(a)},
        {QStringLiteral(" "), {CaptureItems::openItem(a)}},
    };
    QPointer<CaptureBar> self(this);
    auto* panel = new CaptureBarPanel(groups, [self](const CaptureItem& item) {
        if (!self || !item.action)
            return;
        self->services_.queue.after(kActionDelayMs, self, item.action);
    });
    panel->setGeometry(placement(panel->size(), screen->availableGeometry()));
    // A screen that changes size (a new resolution, a panel of the desktop added) keeps
    // the bar at its top centre.
    const auto follow = [panel, screen] {
        panel->setGeometry(placement(panel->size(), screen->availableGeometry()));
    };
    connect(screen, &QScreen::geometryChanged, panel, follow);
    connect(screen, &QScreen::availableGeometryChanged, panel, follow);
    current_ = panel;
    panel->show();
    panel->raise();
    panel->activateWindow();
    panel->setFocus();
}

void CaptureBar::close()
{
    if (current_)
        current_->close();
    current_ = nullptr;
}

void CaptureBar::toggle()
{
    if (current_ && current_->isVisible())
        close();
    else
        show();
}

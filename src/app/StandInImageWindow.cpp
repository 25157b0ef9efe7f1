#include "app/StandInImageWindow.h"

#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>

QWidget* showInStandInImageWindow(const QImage& image, QuickAction, double)
{
    auto* window = new QScrollArea;
    window->setObjectName(QStringLiteral("StandInImageWindow"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QStringLiteral("Velmoratix"));
    auto* label = new QLabel;
    label->setPixmap(QPixmap::fromImage(image));
    window->setWidget(label);
    QSize size = image.size() + QSize(4, 4);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 0.8);
    window->resize(size);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

#include "app/DisplayCheck.h"

std::optional<QString> displayProblem(const QProcessEnvironment& environment)
{
    const QString platform = environment.value(QStringLiteral("QT_QPA_PLATFORM"));
    if (!platform.isEmpty() && !platform.startsWith(QLatin1String("xcb")))
        return std::nullopt;
    if (!environment.value(QStringLiteral("DISPLAY")).isEmpty())
        return std::nullopt;
    const bool wayland = !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty()
        || environment.value(QStringLiteral("XDG_SESSION_TYPE")) == QLatin1String("wayland");
    if (wayland) {
        return QStringLiteral("Velmoratix needs X11: this Wayland session has no XWayland "
                              "(DISPLAY is not set). Turn XWayland on, or log in to an X11 "
                              "session, and start Velmoratix again.");
    }
    return QStringLiteral("Velmoratix needs X11, and no X display is set (DISPLAY is empty). "
                          "Start it from an X11 or XWayland desktop session.");
}

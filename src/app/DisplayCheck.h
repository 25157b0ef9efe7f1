#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <optional>

// Why the program cannot start in this session: it draws its panels and grabs its keys
// through X11, so it needs an X server (Xorg, or XWayland in a Wayland session). Nothing
// when there is one, or when Qt was told to use a platform that needs no display.
std::optional<QString> displayProblem(const QProcessEnvironment& environment);

#include "platform/linux/VisionModule.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QtGlobal>
#include <dlfcn.h>

namespace
{

const VisionEntryPoints* open()
{
    // Beside the program as installed and built; the tests, built in folders of their
    // own, find it where the build put it.
    const QString beside = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    QStringList files{QDir(beside).filePath(QStringLiteral("libvelmoratix-vision.so"))};
    files.append(QStringLiteral(VX_VISION_MODULE_BUILT));
    files.removeDuplicates();
    QStringList reasons;
    for (const QString& file : files) {
        void* handle = dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
        const char* why = nullptr;
        if (handle) {
            if (const auto entry = reinterpret_cast<decltype(&vx_vision_entry_points)>(
                    dlsym(handle, "vx_vision_entry_points")))
                return entry();
            why = dlerror();
            dlclose(handle);
        } else {
            why = dlerror();
        }
        reasons.append(file + QStringLiteral(": ") + QString::fromLocal8Bit(why ? why : "?"));
    }
    qCritical("Could not load the image analysis module: %s", qPrintable(reasons.join(u"; ")));
    return nullptr;
}

} // namespace

const VisionEntryPoints* visionModule()
{
    static const VisionEntryPoints* const entry = open();
    return entry;
}

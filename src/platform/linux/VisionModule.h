#pragma once

// Face detection, background removal and phone numbers in text live in a module of their
// own, libvelmoratix-vision.so beside the program, opened on first use: OpenCV and
// libphonenumber bring some twenty libraries (protobuf, LAPACK, TBB, Abseil…) that
// start-up has no need of, and their C++ interfaces cannot go behind stand-ins.

#include <QList>
#include <QString>
#include <memory>
#include <mutex>
#include <utility>

class FaceDetector;
class ForegroundSegmenter;

struct VisionEntryPoints {
    FaceDetector* (*makeFaceDetector)();
    ForegroundSegmenter* (*makeSegmenter)();
    QList<std::pair<qsizetype, qsizetype>> (*findPhoneNumbers)(
        const QString& text, const QString& region);
};

// The module's entry points, opened on the first call from any thread; null when the
// module cannot be opened, which is logged with the file and the reason.
const VisionEntryPoints* visionModule();

// One of the module's engines, made on the first call of get(): the program makes its
// detectors at start-up, long before the first picture. Null when the module is missing.
template <class Engine> class ModuleEngine
{
public:
    using Make = Engine* (*VisionEntryPoints::*)();
    explicit ModuleEngine(Make make)
        : make_(make)
    {
    }

    Engine* get()
    {
        std::call_once(made_, [this] {
            if (const VisionEntryPoints* module = visionModule())
                engine_.reset((module->*make_)());
        });
        return engine_.get();
    }

private:
    Make make_;
    std::once_flag made_;
    std::unique_ptr<Engine> engine_;
};

// What the module exports.
extern "C" const VisionEntryPoints* vx_vision_entry_points();

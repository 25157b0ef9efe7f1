#include "videoeditor/VideoDebugHooks.h"

#include "core/DebugInterpreter.h"
#include "core/DebugLog.h"
#include "video/VideoDoc.h"
#include "video/VideoExport.h"
#include "videoeditor/VideoEditorWindow.h"
#include "videoeditor/VideoEditorWindowController.h"

#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QTimer>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace VideoDebugHooks
{

namespace
{

QStringList parts(const QString& argument)
{
    return argument.split(u',', Qt::SkipEmptyParts);
}

// Only finite numbers: an "inf" or "nan" would otherwise travel into the trim range and
// the segment times.
std::optional<double> toNumber(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString pathOrNil(const std::optional<QString>& path)
{
    return path ? *path : QStringLiteral("nil");
}

} // namespace

QString number(double value)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (std::isfinite(value) && !text.contains(u'.') && !text.contains(u'e'))
        text += QStringLiteral(".0");
    return text;
}

void trim(VideoDoc& doc, const Save& save, const QString& argument)
{
    const QStringList p = parts(argument);
    if (p.size() < 2)
        return;
    const std::optional<double> start = toNumber(p[0]);
    const std::optional<double> end = toNumber(p[1]);
    if (!start || !end)
        return;
    doc.setEnd(*end);
    doc.setStart(*start);
    doc.setMuted(p.size() >= 3);
    save([](std::optional<QString> path) {
        debugLog(QStringLiteral("videotrim -> ") + pathOrNil(path));
    });
}

void select(VideoDoc& doc, const QString& argument)
{
    std::optional<QUuid> id;
    for (const Segment& s : doc.segments()) {
        if (rawValue(s.kind) == argument) {
            id = s.id;
            break;
        }
    }
    doc.setSelectedID(id);
    debugLog(
        QStringLiteral("videosel %1 raw=%2 t=%3")
            .arg(argument, doc.showsRawFrame() ? QStringLiteral("true") : QStringLiteral("false"),
                number(doc.current())));
}

void save(VideoDoc& doc, const Save& save, const QString& argument)
{
    doc.setQuality(argument == QLatin1String("original") ? ExportQuality::original
            : argument == QLatin1String("small")         ? ExportQuality::small
                                                         : ExportQuality::balanced);
    save([argument](std::optional<QString> path) {
        const QFileInfo info(path.value_or(QString()));
        const qint64 bytes = path && info.isFile() ? info.size() : -1;
        debugLog(QStringLiteral("videosave %1 -> %2 %3 bytes")
                     .arg(argument, path ? info.fileName() : QStringLiteral("nil"))
                     .arg(bytes));
    });
}

void demo(VideoDoc& doc, const Save& save, const QString& argument)
{
    const double d = doc.duration();
    if (!(d > 0))
        return;
    const QStringList p = parts(argument);
    doc.assignSegments({});

    doc.addSegment(SegmentKind::zoom, 0.1 * d, 0.3 * d);
    doc.setZoomScale(2);
    doc.setZoomCenter(QPointF(0.3, 0.3));
    doc.addSegment(SegmentKind::blur, 0.05 * d, 0.9 * d);
    const QRectF area = QRectF(0.6, 0.1, 0.3, 0.15).intersected(QRectF(0, 0, 1, 1));
    if (!area.isEmpty())
        doc.setRect(area);
    doc.addSegment(SegmentKind::title, 0.05 * d, 0.9 * d);
    doc.setDemoTitle();
    doc.addSegment(SegmentKind::speed, 0.5 * d, 0.2 * d);
    doc.setDemoRate();
    // "x2.5" plays the sped-up stretch at that rate instead.
    for (const QString& part : p) {
        const std::optional<double> rate
            = part.startsWith(u'x') ? toNumber(part.mid(1)) : std::nullopt;
        if (rate && *rate > 0)
            doc.setRate(*rate);
    }
    doc.addSegment(SegmentKind::cut, 0.8 * d, 0.1 * d);
    Backdrop backdrop = doc.backdrop();
    backdrop.enabled = true;
    doc.setBackdrop(backdrop);

    doc.setSelectedID(std::nullopt);
    doc.pause();
    const std::optional<double> at = p.isEmpty() ? std::nullopt : toNumber(p[0]);
    doc.seek(at.value_or(0.2 * d));
    for (const QString& part : p) {
        if (part.startsWith(u'/')) {
            doc.setMusic(part);
            break;
        }
    }
    if (p.size() < 2 || p[1].startsWith(u'/')) {
        debugLog(QStringLiteral("videodemo t=%1 out=%2")
                     .arg(number(doc.current()), number(doc.map().outputDuration())));
        return;
    }
    if (const std::optional<ExportFormat> format = exportFormatFromRaw(p[1]))
        doc.setFormat(*format);
    QPointer<VideoDoc> alive(&doc);
    save([alive](std::optional<QString> path) {
        const double out = alive ? alive->map().outputDuration() : 0;
        debugLog(QStringLiteral("videodemo -> %1 out=%2").arg(pathOrNil(path), number(out)));
    });
}

void zoom(VideoDoc& doc, const QString& argument)
{
    std::vector<double> n;
    for (const QString& part : parts(argument))
        if (const std::optional<double> value = toNumber(part))
            n.push_back(*value);
    if (n.size() < 4)
        return;
    if (!doc.addSegment(SegmentKind::zoom, n[0])) {
        debugLog(QStringLiteral("videozoom -> nil"));
        return;
    }
    doc.setZoomScale(n[1]);
    doc.setZoomCenter(QPointF(n[2], n[3]));
    // As the document keeps it: the centre may have been moved inside the picture.
    const std::optional<Segment> added = doc.selectedSegment();
    if (n.size() == 4) {
        doc.setSelectedID(std::nullopt);
        doc.seek(n[0] + 1.2);
    }
    if (added)
        debugLog(
            QStringLiteral("videozoom %1-%2 x%3 at %4,%5 t=%6")
                .arg(number(added->start), number(added->end), number(added->scale),
                    number(added->center.x()), number(added->center.y()), number(doc.current())));
}

// Runs `act` on the window's document once the movie is loaded: a command sent just
// after "video:" finds the file still opening. The length comes first in the load, and
// the rest of it (the trim, the history) in the same turn of the event loop, so the
// command runs on the next turn.
void whenLoaded(VideoEditorWindow* window, std::function<void(VideoEditorWindow*)> act)
{
    if (window->doc().duration() > 0) {
        act(window);
        return;
    }
    auto* waiting = new QObject(window);
    QObject::connect(&window->doc(), &VideoDoc::changed, waiting,
        [window, waiting, act = std::move(act)]() mutable {
            if (!(window->doc().duration() > 0))
                return;
            QTimer::singleShot(0, window, [window, run = std::move(act)] { run(window); });
            // Not again; the connection goes with its object.
            waiting->deleteLater();
            QObject::disconnect(&window->doc(), nullptr, waiting, nullptr);
        });
}

void addCommands(DebugInterpreter& commands, VideoEditorWindowController& editors)
{
    // Looked up at each command: windows open and close between them. The command waits
    // for that window's movie to be loaded.
    const auto last = [&editors]() -> VideoEditorWindow* {
        const QList<VideoEditorWindow*> open = editors.openEditors();
        return open.isEmpty() ? nullptr : open.back();
    };
    const auto saveOf = [](VideoEditorWindow* window) -> Save {
        QPointer<VideoSaving> saving(&window->saving());
        return [saving](VideoSaving::Saved done) {
            if (saving)
                saving->save(std::move(done));
        };
    };
    // As the user's clicks open it.
    commands.add(QStringLiteral("video"), [opener = editors.opener([](VideoEditorWindow& window) {
        debugLog(QStringLiteral("video -> ") + window.doc().path());
    })](const QString& path) {
        if (!path.isEmpty())
            opener(path);
    });
    commands.add(QStringLiteral("videotrim"), [last, saveOf](const QString& argument) {
        if (VideoEditorWindow* window = last())
            whenLoaded(window, [saveOf, argument](VideoEditorWindow* window) {
                trim(window->doc(), saveOf(window), argument);
            });
    });
    commands.add(QStringLiteral("videosel"), [last](const QString& argument) {
        if (VideoEditorWindow* window = last())
            whenLoaded(
                window, [argument](VideoEditorWindow* window) { select(window->doc(), argument); });
    });
    commands.add(QStringLiteral("videosave"), [last, saveOf](const QString& argument) {
        if (VideoEditorWindow* window = last())
            whenLoaded(window, [saveOf, argument](VideoEditorWindow* window) {
                save(window->doc(), saveOf(window), argument);
            });
    });
    commands.add(QStringLiteral("videodemo"), [last, saveOf](const QString& argument) {
        if (VideoEditorWindow* window = last())
            whenLoaded(window, [saveOf, argument](VideoEditorWindow* window) {
                demo(window->doc(), saveOf(window), argument);
            });
    });
    commands.add(QStringLiteral("videozoom"), [last](const QString& argument) {
        if (VideoEditorWindow* window = last())
            whenLoaded(
                window, [argument](VideoEditorWindow* window) { zoom(window->doc(), argument); });
    });
    // "step[,sections]": the editor's next exports wait at that step until called off.
    commands.add(QStringLiteral("videohold"), [last](const QString& argument) {
        const QStringList p = parts(argument);
        if (p.isEmpty())
            return;
        if (VideoEditorWindow* window = last())
            window->exporter().holdAt(p[0], p.size() > 1 ? p[1].toInt() : 0);
    });
}

} // namespace VideoDebugHooks

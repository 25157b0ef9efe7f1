#include "video/VideoExport.h"

#include "core/DebugLog.h"
#include "core/PrivateTemp.h"
#include "core/TextLookup.h"
#include "core/WriteFailure.h"
#include "media/GifExporter.h"
#include "media/HevcCompressor.h"
#include "media/VideoProbe.h"
#include "video/FrameRenderer.h"
#include "video/VideoDoc.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QTemporaryFile>
#include <cmath>
#include <memory>

namespace
{
constexpr double kBalancedBitsPerPixel = 0.045;
constexpr double kSmallBitsPerPixel = 0.02;
// Sound this quiet is left out rather than encoded.
constexpr double kSilentVolume = 0.001;

// Whether `spec` makes the movie of `source` as it is, but perhaps without its sound:
// all of it at its own speed, its picture neither drawn on nor made smaller, and its sound
// left alone or left out. `sound` then tells whether the sound stays.
bool keepsTheMovie(const MovieExportSpec& spec, const VideoInfo& source, bool* sound)
{
    const double frame = 0.5 / (source.frameRate > 0 ? source.frameRate : 30);
    const bool whole = spec.pieces.size() == 1 && spec.pieces[0].start <= frame
        && spec.pieces[0].end >= source.duration - frame
        && std::abs(spec.pieces[0].rate - 1) < 1e-3;
    const bool fullSize = spec.box.isEmpty()
        || (source.width <= spec.box.width() && source.height <= spec.box.height());
    // The fades are the music's alone.
    const SoundPlan& s = spec.sound;
    const bool ownSound = s.source == spec.source && std::abs(s.volume - 1) < 1e-3;
    *sound = !s.source.empty();
    return whole && fullSize && !spec.render && s.music.empty() && (s.source.empty() || ownSound);
}

QSize presetBox(ExportFormat format, ExportSize size)
{
    if (format == ExportFormat::gif)
        return {960, 540};
    switch (size) {
    case ExportSize::original:
        return {};
    case ExportSize::p1080:
        return {1920, 1080};
    case ExportSize::p720:
        return {1280, 720};
    case ExportSize::p540:
        return {960, 540};
    }
    return {};
}
} // namespace

VideoExport::VideoExport(VideoDoc& doc, QThreadPool* pool, QObject* parent)
    : QObject(parent)
    , doc_(doc)
    , pool_(pool)
{
    // A quit does not wait for a long export to finish, and the export must be over
    // before the application object (its fonts among it) goes.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
            [this] { cancel(kQuitWaitMs); });
}

bool VideoExport::cancel(int waitMs)
{
    if (!exporting_)
        return true;
    job_.cancel();
    exporting_ = false;
    progress_ = 0;
    const bool ended = job_.waitFor(waitMs);
    if (!ended)
        qWarning("video export: still running %d ms after it was cancelled", waitMs);
    emit changed();
    return ended;
}

VideoExport::~VideoExport()
{
    // Every step of the work looks at the cancel and leaves no file behind; its result
    // would come to nobody, since the document may already be gone. A cancelled export
    // draws nothing more, so it may end after this object without touching it.
    job_.cancel();
    if (!job_.waitFor(kQuitWaitMs))
        qWarning("video export: still running %d ms after its editor closed", kQuitWaitMs);
}

void VideoExport::holdAt(const QString& step, int sections)
{
    heldStep_ = step;
    sections_ = sections;
}

QSize VideoExport::writtenSize(QSize picture, ExportFormat format, ExportSize size)
{
    if (picture.width() <= 0 || picture.height() <= 0)
        return {};
    const QSize movie = fitMovieSize(picture, presetBox(format, size));
    if (format != ExportFormat::gif)
        return movie;
    // As the GIF writer scales the movie made for it.
    const double scale
        = std::min(1.0, double(kGifMaxSide) / std::max(movie.width(), movie.height()));
    return {std::max(1, int(std::lround(movie.width() * scale))),
        std::max(1, int(std::lround(movie.height() * scale)))};
}

MovieExportSpec VideoExport::movieSpec(const VideoDoc& doc, ExportFormat format)
{
    MovieExportSpec spec;
    spec.source = doc.path().toStdString();
    for (const TimeMap::Piece& p : doc.map().pieces())
        spec.pieces.push_back({p.start, p.end, p.rate});
    spec.box = presetBox(format, doc.exportSize());
    spec.quickTime = format == ExportFormat::mov;
    if (!doc.muted() && doc.volume() > kSilentVolume)
        spec.sound.source = spec.source;
    spec.sound.volume = doc.volume();
    if (doc.musicPath())
        spec.sound.music = doc.musicPath()->toStdString();
    spec.sound.musicVolume = doc.musicVolume();
    spec.sound.fadeIn = doc.fadeIn();
    spec.sound.fadeOut = doc.fadeOut();

    applyEdit(spec, {doc.segments(), doc.backdrop(), false});
    return spec;
}

void VideoExport::applyEdit(MovieExportSpec& spec, const VideoEdit& edit)
{
    if (!edit.needsCompositor())
        return;
    auto fx = std::make_shared<FrameRenderer>();
    fx->setEdit(edit);
    spec.render = [fx, edit](const QImage& frame, double t) { return fx->render(frame, edit, t); };
    spec.renders = [edit](double t) { return FrameRenderer::changesFrame(edit, t); };
    spec.zoomOnly
        = [edit](double t, QSize picture) { return FrameRenderer::zoomOnly(edit, t, picture); };
}

VideoExport::Outcome VideoExport::run(const MovieExportSpec& spec, ExportFormat format,
    ExportQuality quality, const QString& destination, const Progress& progress,
    const std::function<bool()>& stopped)
{
    const bool gif = format == ExportFormat::gif;
    const bool compress = !gif && quality != ExportQuality::original;
    const auto report = [&progress](double p) {
        if (progress)
            progress(p);
    };
    std::string error;
    MovieExportFailure failure;
    const auto failed = [&error, &failure] {
        if (failure.kind == MovieExportFailure::cancelled)
            return Outcome{false, {}};
        qWarning("video export failed: %s", error.c_str());
        return Outcome{false, failureMessage(failure)};
    };
    // The second phase's failures: the write's own reason when the file was refused, the
    // step's otherwise; none when the stop ended it.
    const auto secondFailed = [](const FileFailure& why, const QString& message) {
        if (why.stopped)
            return Outcome{false, {}};
        return Outcome{
            false, why.osError ? L("Không lưu được: %@", writeFailureText(why.osError)) : message};
    };
    MovieExportSpec movie = spec;
    if (stopped)
        movie.stopped = stopped;
    // A smaller copy is measured against the movie it is made of, whose sound it needs no
    // more bits for than the movie itself spent.
    const std::optional<VideoInfo> source = compress ? probeVideo(spec.source) : std::nullopt;
    if (source && !spec.sound.source.empty())
        movie.soundBitRateLimit = source->soundBitRate;
    if (!gif && !compress) {
        if (exportMovie(movie, destination.toStdString(), report, &error, &failure))
            return {true, {}};
        return failed();
    }

    // The first phase's file: private, in the program's own temporary folder, and removed
    // with this object on every path (by the next start after a kill).
    QTemporaryFile first(PrivateTemp::templatePath(
        QStringLiteral("vx-video-XXXXXX.") + (format == ExportFormat::mov ? "mov" : "mp4")));
    if (!first.open()) {
        qWarning("video export: no temporary file: %s", qPrintable(first.errorString()));
        return {false, L("Xuất video lỗi: %@", L("không ghi được tệp"))};
    }
    first.close();
    const std::string firstPath = first.fileName().toStdString();
    if (!exportMovie(
            movie, firstPath, [&report](double p) { report(p * 0.5); }, &error, &failure)) {
        // The temporary file is ours: only the destination's folder is the user's concern.
        if (failure.kind == MovieExportFailure::placing)
            failure.kind = MovieExportFailure::encoding;
        return failed();
    }
    const auto second = [&report](double p) { report(0.5 + 0.5 * p); };
    const auto cancelled = [&stopped] { return stopped && stopped(); };
    if (spec.entering)
        spec.entering(gif ? "gif" : "compress");
    if (cancelled())
        return {false, {}};
    FileFailure why;
    if (gif) {
        if (!exportGif(firstPath, destination.toStdString(), kGifFps, kGifMaxSide, second,
                cancelled, &why))
            return secondFailed(why, L("Không tạo được GIF"));
        return {true, {}};
    }
    const double bits
        = quality == ExportQuality::small ? kSmallBitsPerPixel : kBalancedBitsPerPixel;
    bool keptSource = false;
    HevcOriginal original{spec.source};
    if (source)
        original.unchanged = keepsTheMovie(spec, *source, &original.sound);
    if (!compressHevc(firstPath, destination.toStdString(), bits, second, 0, cancelled, &keptSource,
            source ? &original : nullptr, &why))
        return secondFailed(why, L("Không nén được video"));
    // Compressing would have made it larger: the file is the movie as it was, or the
    // uncompressed export.
    if (keptSource)
        return {true, L("Video đã đủ nhỏ · giữ nguyên bản gốc, không nén thêm")};
    return {true, {}};
}

QString VideoExport::failureMessage(const MovieExportFailure& failure)
{
    switch (failure.kind) {
    case MovieExportFailure::unreadableSource:
        return L("Xuất video lỗi: %@", L("không đọc được video gốc"));
    case MovieExportFailure::nothingToExport:
        return L("Không còn gì để xuất · đoạn cắt bỏ phủ hết video");
    case MovieExportFailure::placing:
        return L("Không lưu được: %@", writeFailureText(failure.osError));
    case MovieExportFailure::encoding:
        // The encoders' own failures have no words for the user; a refused write has.
        if (failure.osError)
            return L("Không lưu được: %@", writeFailureText(failure.osError));
        break;
    case MovieExportFailure::cancelled:
        break;
    }
    return L("Xuất video lỗi: %@", L("không mã hoá được video"));
}

bool VideoExport::start(const QString& destination, ExportFormat format, Done done)
{
    // Taken before anything else, so a second request can never start a second export
    // that would pick the same file.
    if (exporting_)
        return false;
    if (const std::optional<QString> problem = doc_.exportProblem()) {
        doc_.reportFailure(*problem);
        return false;
    }
    exporting_ = true;
    progress_ = 0;
    doc_.pause();
    emit changed();

    MovieExportSpec spec = movieSpec(doc_, format);
    if (sections_ > 0)
        spec.sections = sections_;
    const ExportQuality quality = doc_.quality();
    job_ = BackgroundJob<Outcome>::run(
        this,
        [spec, format, quality, destination, held = heldStep_](JobControl& control) mutable {
            // Each step is logged. The debug channel may hold the work at one of them until
            // it is called off; only then does the work wait there.
            if (held.isEmpty())
                spec.entering = [](const char* step) {
                    debugLog(QStringLiteral("video export: ") + QLatin1String(step));
                };
            else
                spec.entering = [&control, held](const char* step) {
                    debugLog(QStringLiteral("video export: ") + QLatin1String(step));
                    if (held == QLatin1String(step))
                        control.waitUntilCancelled();
                };
            spec.entering("pictures");
            return run(
                spec, format, quality, destination,
                [&control](double p) { control.setProgress(p); },
                [&control] { return control.isCancelled(); });
        },
        [this, done = std::move(done)](Outcome outcome) {
            exporting_ = false;
            if (!outcome.ok)
                doc_.reportFailure(outcome.message);
            emit changed();
            QPointer<VideoExport> self(this);
            if (done)
                done(outcome.ok);
            // A note on a success explains the saved file's own message, so it comes after.
            if (self && outcome.ok && !outcome.message.isEmpty())
                doc_.report(outcome.message);
        },
        [this](double p) {
            progress_ = p;
            emit changed();
        },
        pool_);
    return true;
}

void VideoExport::finish()
{
    job_.finish();
}

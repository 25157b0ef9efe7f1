#pragma once

#include "media/EditedSound.h"

#include <QImage>
#include <QRectF>
#include <QSize>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// What an edited movie is made of.
struct MovieExportSpec {
    std::filesystem::path source;
    // The kept stretches of the source, in order; they follow each other without gaps.
    std::vector<MoviePiece> pieces;
    // The picture is brought down to fit inside this box, keeping its shape, and never
    // enlarged; an empty box keeps the source's size.
    QSize box;
    bool quickTime = false;
    SoundPlan sound;
    // The most bits a second the sound is given; 0: the writer's own rate.
    int64_t soundBitRateLimit = 0;
    // The edited picture for a source picture (as shown, ARGB32 premultiplied) at a source
    // time; called on several threads at once. Empty: pictures are only scaled.
    std::function<QImage(const QImage& frame, double sourceTime)> render;
    // Whether `render` changes the picture at a source time; a picture it leaves alone goes
    // to the encoder as decoded. Empty: every picture is rendered.
    std::function<bool(double sourceTime)> renders;
    // Where all `render` does at a source time is a zoom: the part of a picture of the given
    // size (in its pixels) that it stretches over the whole. Such pictures are cropped and
    // scaled on the decoded planes instead, and one held unchanged under a zoom that holds
    // still is written once. Empty, or nothing at a time: the picture goes through `render`.
    std::function<std::optional<QRectF>(double sourceTime, QSize picture)> zoomOnly;
    // Asked before each batch of pictures, before each packet a later section hands over
    // and while the index is moved to the front: true ends the export there, as cancelled,
    // with nothing left behind. Empty: it runs to the end.
    std::function<bool()> stopped;
    // Told, on the calling thread, as each step after the first section's pictures begins:
    // "join" when the later sections are copied in, "index" when the index is written and
    // moved before the media.
    std::function<void(const char* step)> entering;
    // Render threads; 0: a third of the cores, at least two.
    int threads = 0;
    // Sections of the movie encoded side by side, each by its own decoder and encoder;
    // 0: two on four cores and more for movies of 20 s and longer, else one.
    int sections = 0;
    int crf = 18;
    const char* preset = "veryfast";
};

// Why an export stopped, in words the caller can put to the user.
struct MovieExportFailure {
    enum Kind {
        unreadableSource, // the source's pictures could not be read
        nothingToExport, // the pieces add up to no time at all
        placing, // the file could not be made or moved at the destination
        encoding, // encoding or writing the movie failed
        cancelled, // `stopped` said so
    };
    Kind kind = encoding;
    // The system's error number of the failed write where one is known (placing, or
    // writing the movie: a full disk, a file too large for it), else 0.
    int osError = 0;
};

// The encoded size of a `picture` fitted into `box` (see above); both sides even.
QSize fitMovieSize(QSize picture, QSize box);

// Writes the edited movie at the source's frame rate: for each output frame the source
// picture shown at its source time, rendered when asked, x264 in MPEG-4 or QuickTime with
// the index first. A source picture held over several frames and not rendered is written
// once and lasts until the next (as in a screen recording, whose timing it keeps), and the edited
// sound as AAC when there is any. The file is written beside the destination under a temporary name
// and replaces it only once complete, so a failure leaves an earlier file there untouched; the
// pictures of a later section (see `sections`) wait in another hidden file there until they are
// copied in. `progress` gets the fraction done on the calling thread. False on a failure, with the
// technical reason in `error` (for the log) and its kind in `failure`.
bool exportMovie(const MovieExportSpec& spec, const std::filesystem::path& destination,
    const std::function<void(double)>& progress, std::string* error,
    MovieExportFailure* failure = nullptr);

#pragma once

#include <QString>
#include <QThreadPool>

class VideoDoc;

// Fills a new document in from its file: length (and the trim end with it), shown size
// and sound first, which also starts the undo history; then the clicks logged while it
// was recorded (in `dataFolder`), which become zooms when the document has no segments
// yet; then the thumbnail strip and, when there is sound, the waveform. The file is read on pool
// threads; each result is written into the document on the main thread, and nothing arrives once
// the document is gone. A file that cannot be read leaves the defaults: no length, no pictures, no
// sound.
class VideoAssetLoader
{
public:
    static constexpr int kThumbnailCount = 24;
    static constexpr int kThumbnailSide = 260;
    static constexpr int kWaveBins = 1200;

    static void load(VideoDoc& doc, const QString& dataFolder, QThreadPool* pool = nullptr);
};

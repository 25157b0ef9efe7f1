#include "media/Mp4KeyFrame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace
{

// Boxes read whole into memory are bounded: a header of sample tables or a fragment's
// description larger than this is not a recording this reader is for.
constexpr uint64_t kMaxBoxBytes = 64u << 20;
constexpr uint64_t kMaxSampleBytes = 64u << 20;
// Fragments looked through for a key frame: a recording starts each one with a key frame.
constexpr int kMaxFragments = 16;

constexpr uint32_t code(const char (&c)[5])
{
    return uint32_t(uint8_t(c[0])) << 24 | uint32_t(uint8_t(c[1])) << 16
        | uint32_t(uint8_t(c[2])) << 8 | uint32_t(uint8_t(c[3]));
}

// Big-endian fields read off a span of bytes; reading past its end clears `ok` and yields 0.
class Bytes
{
public:
    Bytes(const uint8_t* data, uint64_t size)
        : data_(data)
        , size_(size)
    {
    }

    bool ok() const { return ok_; }
    uint64_t left() const { return ok_ ? size_ - at_ : 0; }
    const uint8_t* here() const { return data_ + at_; }

    bool skip(uint64_t n)
    {
        if (!ok_ || n > size_ - at_) {
            ok_ = false;
            return false;
        }
        at_ += n;
        return true;
    }
    uint64_t number(int bytes)
    {
        const uint64_t start = at_;
        if (!skip(uint64_t(bytes)))
            return 0;
        uint64_t value = 0;
        for (int i = 0; i < bytes; ++i)
            value = value << 8 | data_[start + uint64_t(i)];
        return value;
    }
    uint32_t u32() { return uint32_t(number(4)); }
    uint16_t u16() { return uint16_t(number(2)); }

private:
    const uint8_t* data_;
    uint64_t size_;
    uint64_t at_ = 0;
    bool ok_ = true;
};

struct Box {
    uint32_t type = 0;
    // The body, after the header.
    const uint8_t* data = nullptr;
    uint64_t size = 0;
    // Where the box starts, counted from the start of the span it was found in.
    uint64_t start = 0;

    Bytes bytes() const { return {data, size}; }
};

// A box's header: its type, the header's own length and the whole box's, which is at most
// `room`, the bytes left where it starts. Nothing when it does not fit there.
struct Header {
    uint32_t type = 0;
    uint64_t headerSize = 0;
    uint64_t length = 0;
};

std::optional<Header> readHeader(Bytes bytes, uint64_t room)
{
    Header h;
    h.length = bytes.u32();
    h.type = bytes.u32();
    h.headerSize = 8;
    if (h.length == 1) {
        h.length = bytes.number(8);
        h.headerSize = 16;
    } else if (h.length == 0) {
        h.length = room;
    }
    if (!bytes.ok() || h.length < h.headerSize || h.length > room)
        return std::nullopt;
    return h;
}

// The boxes in a span, in order; nothing after a box that does not fit.
std::vector<Box> children(const uint8_t* data, uint64_t size)
{
    std::vector<Box> boxes;
    uint64_t at = 0;
    while (size - at >= 8) {
        const std::optional<Header> h = readHeader({data + at, size - at}, size - at);
        if (!h)
            break;
        boxes.push_back({h->type, data + at + h->headerSize, h->length - h->headerSize, at});
        at += h->length;
    }
    return boxes;
}

std::vector<Box> children(const Box& box)
{
    return children(box.data, box.size);
}

const Box* child(const std::vector<Box>& boxes, uint32_t type)
{
    for (const Box& box : boxes)
        if (box.type == type)
            return &box;
    return nullptr;
}

// Follows a path of nested boxes; a copy, since each level's list is gone afterwards.
std::optional<Box> descend(const Box& from, std::initializer_list<uint32_t> path)
{
    Box at = from;
    for (uint32_t type : path) {
        const std::vector<Box> inside = children(at);
        const Box* next = child(inside, type);
        if (!next)
            return std::nullopt;
        at = *next;
    }
    return at;
}

class File
{
public:
    explicit File(const std::filesystem::path& path)
        : file_(std::fopen(path.c_str(), "rb"), &std::fclose)
    {
        if (file_ && std::fseek(file_.get(), 0, SEEK_END) == 0) {
            const long end = std::ftell(file_.get());
            size_ = end > 0 ? uint64_t(end) : 0;
        }
    }
    bool isOpen() const { return bool(file_); }
    uint64_t size() const { return size_; }

    bool read(uint64_t at, uint64_t length, std::vector<uint8_t>& into)
    {
        if (!file_ || at > size_ || length > size_ - at)
            return false;
        into.resize(length);
        return std::fseek(file_.get(), long(at), SEEK_SET) == 0
            && std::fread(into.data(), 1, length, file_.get()) == length;
    }

private:
    std::unique_ptr<FILE, int (*)(FILE*)> file_;
    uint64_t size_ = 0;
};

// A top-level box of the file: its type, where its body lies and how long it is.
struct TopBox {
    uint32_t type = 0;
    uint64_t start = 0;
    uint64_t body = 0;
    uint64_t size = 0;
};

std::vector<TopBox> topLevel(File& file)
{
    std::vector<TopBox> boxes;
    uint64_t at = 0;
    std::vector<uint8_t> header;
    while (
        file.size() - at >= 8 && file.read(at, std::min<uint64_t>(16, file.size() - at), header)) {
        const std::optional<Header> h
            = readHeader({header.data(), header.size()}, file.size() - at);
        if (!h)
            break;
        boxes.push_back({h->type, at, at + h->headerSize, h->length - h->headerSize});
        at += h->length;
    }
    return boxes;
}

struct Track {
    uint32_t id = 0;
    Mp4KeyFrame frame;
    Box sampleTable;
};

// Clockwise quarter turns from a track header's matrix {a b u; c d v; x y w}, rounded to
// the nearest quarter as players do.
int rotationOf(int32_t a, int32_t b, int32_t c, int32_t d)
{
    const double scaleX = std::hypot(double(a), double(c));
    const double scaleY = std::hypot(double(b), double(d));
    if (scaleX == 0 || scaleY == 0)
        return 0;
    const double degrees = std::atan2(b / scaleY, a / scaleX) * 180.0 / M_PI;
    const int quarter = int(std::lround(degrees / 90.0));
    return ((quarter % 4 + 4) % 4) * 90;
}

// The track header: its number and its turn.
bool readTrackHeader(const Box& tkhd, Track& track)
{
    Bytes b = tkhd.bytes();
    const int version = int(b.number(1));
    b.skip(3);
    b.skip(version == 1 ? 16 : 8); // creation and modification times
    track.id = b.u32();
    b.skip(4); // reserved
    b.skip(version == 1 ? 8 : 4); // duration
    b.skip(8 + 2 + 2 + 2 + 2); // reserved, layer, alternate group, volume, reserved
    int32_t m[9];
    for (int32_t& value : m)
        value = int32_t(b.u32());
    track.frame.rotation = rotationOf(m[0], m[1], m[3], m[4]);
    return b.ok();
}

// The first sample description of a picture track: its code, size and configuration.
bool readSampleEntry(const Box& stsd, Mp4KeyFrame& frame)
{
    Bytes b = stsd.bytes();
    b.skip(4);
    if (b.u32() == 0 || !b.ok())
        return false;
    const std::vector<Box> entries = children(b.here(), b.left());
    if (entries.empty())
        return false;
    const Box& entry = entries.front();
    const char name[4]
        = {char(entry.type >> 24), char(entry.type >> 16), char(entry.type >> 8), char(entry.type)};
    frame.codec.assign(name, 4);
    // The visual sample entry's fixed fields, then its own boxes.
    constexpr uint64_t kFixed = 78;
    Bytes fields = entry.bytes();
    fields.skip(24);
    frame.width = fields.u16();
    frame.height = fields.u16();
    if (!fields.ok() || entry.size < kFixed)
        return false;
    for (const Box& inside : children(entry.data + kFixed, entry.size - kFixed)) {
        if (inside.type == code("avcC") || inside.type == code("hvcC")
            || inside.type == code("av1C") || inside.type == code("vpcC")) {
            frame.config.assign(inside.data, inside.data + inside.size);
            break;
        }
    }
    return true;
}

// Whether the movie header leaves its matrix as it comes, unturned and unscaled, as
// recorders do. Players apply it on top of each track's own.
bool movieHeaderUnturned(const Box& moov)
{
    const std::optional<Box> mvhd = descend(moov, {code("mvhd")});
    if (!mvhd)
        return false;
    Bytes b = mvhd->bytes();
    const int version = int(b.number(1));
    b.skip(3);
    b.skip(version == 1 ? 16 : 8); // creation and modification times
    b.skip(4); // time scale
    b.skip(version == 1 ? 8 : 4); // duration
    b.skip(4 + 2 + 10); // rate, volume, reserved
    constexpr uint32_t kIdentity[9] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000};
    for (const uint32_t value : kIdentity)
        if (b.u32() != value)
            return false;
    return b.ok();
}

std::optional<Track> pictureTrack(const Box& moov)
{
    // A turn in the movie's own header is rare enough to leave to the demuxer.
    if (!movieHeaderUnturned(moov))
        return std::nullopt;
    for (const Box& trak : children(moov)) {
        if (trak.type != code("trak"))
            continue;
        const std::optional<Box> hdlr = descend(trak, {code("mdia"), code("hdlr")});
        if (!hdlr)
            continue;
        Bytes handler = hdlr->bytes();
        handler.skip(8);
        if (handler.u32() != code("vide"))
            continue;
        Track track;
        const std::optional<Box> tkhd = descend(trak, {code("tkhd")});
        const std::optional<Box> stbl = descend(trak, {code("mdia"), code("minf"), code("stbl")});
        if (!tkhd || !stbl || !readTrackHeader(*tkhd, track))
            return std::nullopt;
        const std::optional<Box> stsd = descend(*stbl, {code("stsd")});
        if (!stsd || !readSampleEntry(*stsd, track.frame))
            return std::nullopt;
        track.sampleTable = *stbl;
        return track;
    }
    return std::nullopt;
}

struct Place {
    uint64_t offset = 0;
    uint64_t size = 0;
};

// Where the first key frame lies, from the sample tables in the header. Nothing when the
// tables hold no samples (a fragmented file) or cannot be followed.
std::optional<Place> tablePlace(const Box& stbl)
{
    const std::vector<Box> tables = children(stbl);
    const Box* stsz = child(tables, code("stsz"));
    const Box* stsc = child(tables, code("stsc"));
    const Box* stco = child(tables, code("stco"));
    const Box* co64 = child(tables, code("co64"));
    if (!stsz || !stsc || (!stco && !co64))
        return std::nullopt;
    Bytes sizes = stsz->bytes();
    sizes.skip(4);
    const uint32_t commonSize = sizes.u32();
    const uint32_t sampleCount = sizes.u32();
    if (!sizes.ok() || sampleCount == 0)
        return std::nullopt;
    // The first key frame (samples are numbered from 1); every sample is one without a table.
    uint32_t key = 1;
    if (const Box* stss = child(tables, code("stss"))) {
        Bytes sync = stss->bytes();
        sync.skip(4);
        if (sync.u32() == 0)
            return std::nullopt;
        key = sync.u32();
        if (!sync.ok() || key == 0 || key > sampleCount)
            return std::nullopt;
    }
    const auto sampleSize = [&](uint32_t number) -> uint64_t {
        if (commonSize != 0)
            return commonSize;
        Bytes at = stsz->bytes();
        at.skip(12 + uint64_t(number - 1) * 4);
        const uint32_t size = at.u32();
        return at.ok() ? size : UINT64_MAX;
    };
    const bool wide = !stco;
    Bytes offsets = (wide ? co64 : stco)->bytes();
    offsets.skip(4);
    const uint32_t chunkCount = offsets.u32();
    const auto chunkOffset = [&](uint32_t chunk) -> std::optional<uint64_t> {
        if (chunk == 0 || chunk > chunkCount)
            return std::nullopt;
        Bytes at = (wide ? co64 : stco)->bytes();
        at.skip(8 + uint64_t(chunk - 1) * (wide ? 8 : 4));
        const uint64_t offset = at.number(wide ? 8 : 4);
        return at.ok() ? std::optional<uint64_t>(offset) : std::nullopt;
    };
    // Runs of chunks with the same number of samples each: find the chunk holding `key`.
    Bytes runs = stsc->bytes();
    runs.skip(4);
    const uint32_t runCount = runs.u32();
    uint64_t before = 0; // samples in the chunks ahead of the current run
    for (uint32_t i = 0; i < runCount && runs.ok(); ++i) {
        const uint32_t firstChunk = runs.u32();
        const uint32_t perChunk = runs.u32();
        runs.skip(4);
        uint32_t nextChunk = chunkCount + 1;
        if (i + 1 < runCount) {
            Bytes peek(runs.here(), runs.left());
            nextChunk = peek.u32();
        }
        if (!runs.ok() || perChunk == 0 || firstChunk == 0 || nextChunk <= firstChunk)
            return std::nullopt;
        const uint64_t inRun = uint64_t(nextChunk - firstChunk) * perChunk;
        if (key - 1 < before + inRun) {
            const uint64_t index = key - 1 - before;
            const uint32_t chunk = firstChunk + uint32_t(index / perChunk);
            const uint32_t firstInChunk = uint32_t(key - index % perChunk);
            std::optional<uint64_t> offset = chunkOffset(chunk);
            if (!offset)
                return std::nullopt;
            for (uint32_t n = firstInChunk; n < key; ++n) {
                const uint64_t size = sampleSize(n);
                if (size == UINT64_MAX)
                    return std::nullopt;
                *offset += size;
            }
            const uint64_t size = sampleSize(key);
            if (size == UINT64_MAX)
                return std::nullopt;
            return Place{*offset, size};
        }
        before += inRun;
    }
    return std::nullopt;
}

// What a fragmented file's header gives every fragment of the track unless it says otherwise.
struct Defaults {
    uint32_t size = 0;
    uint32_t flags = 0;
};

constexpr uint32_t kNotSync = 0x10000;

// The first key frame of the track in one fragment, `moofStart` being where it starts in
// the file.
std::optional<Place> fragmentPlace(
    const Box& moof, uint64_t moofStart, uint32_t trackId, const Defaults& track)
{
    bool firstFragment = true;
    for (const Box& traf : children(moof)) {
        if (traf.type != code("traf"))
            continue;
        const bool wasFirst = firstFragment;
        firstFragment = false;
        const std::vector<Box> inside = children(traf);
        const Box* tfhd = child(inside, code("tfhd"));
        if (!tfhd)
            return std::nullopt;
        Bytes h = tfhd->bytes();
        const uint32_t flags = h.u32() & 0xffffff;
        if (h.u32() != trackId)
            continue;
        // Without either, the data of a track fragment other than the first follows the
        // previous one's, which this reader does not add up.
        if (!(flags & 0x1) && !(flags & 0x20000) && !wasFirst)
            return std::nullopt;
        const uint64_t base = (flags & 0x1) ? h.number(8) : moofStart;
        if (flags & 0x2)
            h.skip(4); // sample description
        if (flags & 0x8)
            h.skip(4); // duration
        Defaults defaults = track;
        if (flags & 0x10)
            defaults.size = h.u32();
        if (flags & 0x20)
            defaults.flags = h.u32();
        if (!h.ok())
            return std::nullopt;
        uint64_t at = base;
        for (const Box& trun : inside) {
            if (trun.type != code("trun"))
                continue;
            Bytes r = trun.bytes();
            const uint32_t runFlags = r.u32() & 0xffffff;
            const uint32_t count = r.u32();
            if (runFlags & 0x1)
                at = uint64_t(int64_t(base) + int32_t(r.u32()));
            const bool firstFlags = runFlags & 0x4;
            const uint32_t first = firstFlags ? r.u32() : 0;
            for (uint32_t i = 0; i < count && r.ok(); ++i) {
                if (runFlags & 0x100)
                    r.skip(4);
                const uint64_t size = (runFlags & 0x200) ? r.u32() : defaults.size;
                uint32_t sampleFlags = (runFlags & 0x400) ? r.u32() : defaults.flags;
                if (i == 0 && firstFlags)
                    sampleFlags = first;
                if (runFlags & 0x800)
                    r.skip(4);
                if (!r.ok())
                    return std::nullopt;
                if (!(sampleFlags & kNotSync))
                    return Place{at, size};
                at += size;
            }
            if (!r.ok())
                return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<Mp4KeyFrame> readMp4KeyFrame(const std::filesystem::path& path)
{
    File file(path);
    if (!file.isOpen())
        return std::nullopt;
    const std::vector<TopBox> top = topLevel(file);
    std::vector<uint8_t> moovBytes;
    const auto moovAt = std::find_if(
        top.begin(), top.end(), [](const TopBox& box) { return box.type == code("moov"); });
    if (moovAt == top.end() || moovAt->size > kMaxBoxBytes
        || !file.read(moovAt->body, moovAt->size, moovBytes))
        return std::nullopt;
    const Box moov{code("moov"), moovBytes.data(), moovBytes.size(), 0};
    std::optional<Track> track = pictureTrack(moov);
    if (!track)
        return std::nullopt;

    std::optional<Place> place = tablePlace(track->sampleTable);
    if (!place) {
        // A fragmented file: the header's defaults for the track, then the fragments.
        Defaults defaults;
        if (const std::optional<Box> mvex = descend(moov, {code("mvex")})) {
            for (const Box& trex : children(*mvex)) {
                Bytes t = trex.bytes();
                t.skip(4);
                if (trex.type != code("trex") || t.u32() != track->id)
                    continue;
                t.skip(8); // sample description, duration
                defaults.size = t.u32();
                defaults.flags = t.u32();
            }
        }
        int fragments = 0;
        std::vector<uint8_t> moofBytes;
        for (const TopBox& box : top) {
            if (box.type != code("moof"))
                continue;
            if (++fragments > kMaxFragments || box.size > kMaxBoxBytes
                || !file.read(box.body, box.size, moofBytes))
                break;
            place = fragmentPlace({code("moof"), moofBytes.data(), moofBytes.size(), 0}, box.start,
                track->id, defaults);
            if (place)
                break;
        }
    }
    if (!place || place->size == 0 || place->size > kMaxSampleBytes
        || !file.read(place->offset, place->size, track->frame.sample))
        return std::nullopt;
    return std::move(track->frame);
}

std::optional<uint64_t> mp4WholeFragmentsEnd(const std::filesystem::path& path)
{
    File file(path);
    if (!file.isOpen())
        return std::nullopt;
    std::optional<uint64_t> end;
    bool described = false;
    // The list stops at the first box that is cut short.
    for (const TopBox& box : topLevel(file)) {
        if (box.type == code("moof")) {
            described = true;
        } else if (box.type == code("mdat") && described) {
            end = box.body + box.size;
            described = false;
        }
    }
    return end;
}

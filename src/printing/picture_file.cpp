#include "printing/picture_file.h"

#include "core/papers/assets.h"
#include "core/base/outside_file.h"
#include "core/base/workers.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <exception>
#include <future>
#include <map>
#include <memory>
#include <mutex>

namespace ilvor::picture_file {

namespace {

constexpr qint64 MEGABYTE = 1024 * 1024;

qint64 pixels(QSize size)
{
    return qint64(size.width()) * size.height();
}

// The least size of the same proportions as `size` that covers `shown`, no
// larger than `size`.
QSize decoded_size(QSize size, QSize shown)
{
    const double scale = std::max(double(shown.width()) / size.width(), double(shown.height()) / size.height());
    if (scale <= 0 || scale >= 1) return size;
    // Rounded to the nearest: a side that covers a whole number still does.
    return {std::max(1, int(std::lround(size.width() * scale))), std::max(1, int(std::lround(size.height() * scale)))};
}

// The most pixels a picture decoded whole may have: the decoder takes 4 bytes
// a pixel whatever the file holds (it turns grey and palette pictures into
// colour ones to scale them), and so judges each picture.
constexpr qint64 WHOLE_PIXELS = assets::DECODED_BYTES / 4;

// A progressive JPEG is decoded from all its scans held at once: 2 bytes for
// each sample of each colour, at the file's own size whatever size it is
// shown at, and each scan goes over all of them again. It is judged by those.
constexpr qint64 SCANS_AT_THE_BOUND = 16;

struct JpegLayout {
    bool progressive = false;
    qint64 coefficient_bytes = 0;  // what the decoder holds of a progressive one
    qint64 scans = 0;
};

quint32 be16(const QByteArray& bytes, qsizetype at)
{
    return at + 1 < bytes.size() ? (quint32(uchar(bytes[at])) << 8) | uchar(bytes[at + 1]) : 0;
}

// The frame and the scans of the JPEG in `bytes`, read from its markers; the
// entropy-coded data between them is skipped to the next marker.
JpegLayout jpeg_layout(const QByteArray& bytes)
{
    JpegLayout layout;
    qsizetype at = 2;  // past the start of the picture
    while (at + 4 <= bytes.size()) {
        if (uchar(bytes[at]) != 0xFF || uchar(bytes[at + 1]) == 0xFF) {
            ++at;
            continue;
        }
        const uchar marker = uchar(bytes[at + 1]);
        if (marker == 0xD9) break;  // the end of the picture
        const qsizetype body = at + 4;
        at = body + qsizetype(be16(bytes, at + 2)) - 2;
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame && body + 6 <= bytes.size()) {
            layout.progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
            const qint64 height = be16(bytes, body + 1), width = be16(bytes, body + 3);
            const int components = uchar(bytes[body + 5]);
            int h_max = 1, v_max = 1;
            for (int c = 0; c < components && body + 8 + 3 * c < bytes.size(); ++c) {
                h_max = std::max(h_max, uchar(bytes[body + 7 + 3 * c]) >> 4);
                v_max = std::max(v_max, uchar(bytes[body + 7 + 3 * c]) & 15);
            }
            const auto blocks = [](qint64 side, int sampling, int most) {
                const qint64 in_blocks = (side * sampling + 8 * most - 1) / (8 * most);
                return (in_blocks + sampling - 1) / std::max(sampling, 1) * sampling;  // whole MCUs
            };
            for (int c = 0; c < components && body + 8 + 3 * c < bytes.size(); ++c) {
                const int h = std::max(uchar(bytes[body + 7 + 3 * c]) >> 4, 1);
                const int v = std::max(uchar(bytes[body + 7 + 3 * c]) & 15, 1);
                layout.coefficient_bytes += blocks(width, h, h_max) * blocks(height, v, v_max) * 64 * 2;
            }
        }
        if (marker != 0xDA) continue;
        ++layout.scans;
        // The scan's data runs to the next marker that is neither a stuffed
        // byte nor a restart.
        while ((at = bytes.indexOf(char(0xFF), at)) >= 0 && at + 1 < bytes.size()) {
            const uchar next = uchar(bytes[at + 1]);
            if (next != 0 && !(next >= 0xD0 && next <= 0xD7)) break;
            at += 2;
        }
        if (at < 0) break;
    }
    return layout;
}

[[noreturn]] void unread(const QString& words, const QString& path)
{
    throw Unread(words + QStringLiteral(": ") + path);
}

QString millions(qint64 pixels)
{
    return QString::number(pixels / 1'000'000);
}

// Refuses a progressive JPEG whose scans would hold more memory, or take more
// turns over it, than a picture may.
void check_jpeg(const QByteArray& bytes, QSize size, const QString& path)
{
    const JpegLayout layout = jpeg_layout(bytes);
    if (!layout.progressive || layout.coefficient_bytes <= 0) return;
    if (layout.coefficient_bytes > assets::DECODED_BYTES)
        unread(QStringLiteral("The picture is a progressive JPEG, which is opened whole, and has too many pixels for that "
                              "(at most %1 million in this file's kind of JPEG; as a phone saves a photo up to %2 million)")
                   .arg(millions(pixels(size) * assets::DECODED_BYTES / layout.coefficient_bytes),
                        millions(assets::PICTURE_PIXELS)),
               path);
    const qint64 most_scans = SCANS_AT_THE_BOUND * assets::DECODED_BYTES / layout.coefficient_bytes;
    if (layout.scans > most_scans)
        unread(QStringLiteral("The picture is a progressive JPEG saved in more parts than a picture of its size can be "
                              "opened from (%1 scans; at most %2 at this size)")
                   .arg(QString::number(layout.scans), QString::number(most_scans)),
               path);
}

}  // namespace

QString kind_names()
{
    QStringList names;
    for (const Kind& kind : KINDS) names << kind.name;
    return names.join(QStringLiteral(", "));
}

QString chooser_filter()
{
    QStringList patterns;
    for (const Kind& kind : KINDS)
        for (const QString& ending : kind.endings) patterns << QStringLiteral("*.") + ending;
    return QStringLiteral("Pictures (") + patterns.join(u' ') + u')';
}

QByteArray checked_bytes(const QString& path)
{
    try {
        return outside_file::read(path, assets::PICTURE_FILE);
    } catch (const FileError& failed) {
        throw Unread(failed.message());
    }
}

QImage read(const QString& path, const QString& kind, QSize shown)
{
    return decode(checked_bytes(path), path, kind, shown);
}

namespace {

QImage decoded_here(QByteArray bytes, const QString& path, const QString& kind, QSize shown)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(int(assets::DECODED_BYTES / MEGABYTE));
    // A phone keeps an upright photo lying on its side and says so in the file.
    reader.setAutoTransform(true);
    const QString not_a_picture =
        QStringLiteral("This file is not a picture, or not one of a kind this program opens (%1)").arg(kind_names());
    const QString format = QString::fromLatin1(reader.format()).toUpper();
    if (std::none_of(KINDS.begin(), KINDS.end(), [&](const Kind& each) { return each.name == format; }))
        unread(not_a_picture, path);
    const QSize size = reader.size();
    if (size.isValid() && pixels(size) > assets::PICTURE_PIXELS)
        unread(QStringLiteral("The picture has more pixels than %1 can have (at most %2 million)")
                   .arg(kind, millions(assets::PICTURE_PIXELS)),
               path);
    if (size.isValid() && format == QLatin1String("JPEG")) check_jpeg(bytes, size, path);
    if (size.isValid()) {
        // The size in the file is before the turn the picture is shown with.
        if (reader.transformation() & QImageIOHandler::TransformationRotate90) shown.transpose();
        const QSize decoded = decoded_size(size, shown);
        if (decoded != size) reader.setScaledSize(decoded);
    }
    QImage image = reader.read();
    if (!image.isNull()) return image;
    if (reader.error() == QImageReader::UnsupportedFormatError) unread(not_a_picture, path);
    // Decoded whole past the allocation limit: a picture the decoder cannot
    // scale as it decodes.
    if (size.isValid() && pixels(size) > WHOLE_PIXELS)
        unread(QStringLiteral("The picture has too many pixels to be opened as it is saved (at most %1 million in this "
                              "kind of file; as a JPEG photo up to %2 million)")
                   .arg(millions(WHOLE_PIXELS), millions(assets::PICTURE_PIXELS)),
               path);
    unread(QStringLiteral("The picture in this file is damaged and cannot be opened"), path);
}

}  // namespace

QImage decode(QByteArray bytes, const QString& path, const QString& kind, QSize shown)
{
    // Qt converts and scales a large picture in pieces on its global thread
    // pool and waits for them, unless it already runs on a thread of that
    // pool; and the window's thread paints through the same pool (a busy
    // bar's lines). A picture of tens of megapixels converted and scaled on
    // any other thread queues hundreds of pieces there, and the window's next
    // paint waits behind them all (0.1 to 0.2 s for a grey PNG of 33
    // megapixels, turned into 32 bits a pixel to be scaled). On a thread of the
    // pool the picture takes that one thread, and leaves the others free.
    if (workers::on_pool()) return decoded_here(std::move(bytes), path, kind, shown);
    auto decoded = std::make_shared<std::promise<QImage>>();
    std::future<QImage> result = decoded->get_future();
    workers::start_pooled([decoded, bytes = std::move(bytes), path, kind, shown]() mutable {
        try {
            decoded->set_value(decoded_here(std::move(bytes), path, kind, shown));
        } catch (...) {
            decoded->set_exception(std::current_exception());
        }
    });
    return result.get();
}

namespace {

// Pictures decoded ahead, by file and size, until `show` takes them; and
// what runs before each is decoded.
std::mutex ahead_lock;
BeforeDecoding before_decoding;
AheadRound round_now = 0;
std::map<QString, Shown>& ahead()
{
    static std::map<QString, Shown> decoded;
    return decoded;
}

QString ahead_key(const QString& path, QSize shown)
{
    return QStringLiteral("%1x%2 ").arg(shown.width()).arg(shown.height()) + path;
}

Shown decoded_for_show(const QString& path, QSize shown)
{
    try {
        return {read(path, QUESTION_PICTURE, shown), QString()};
    } catch (const Unread& failed) {
        return {QImage(), failed.message()};
    }
}

}  // namespace

AheadRound ahead_round()
{
    const std::lock_guard<std::mutex> held(ahead_lock);
    return round_now;
}

void decode_ahead(const std::vector<Wanted>& wanted, AheadRound round)
{
    for (const Wanted& each : wanted) {
        const QString key = ahead_key(each.path, each.shown);
        BeforeDecoding before;
        {
            const std::lock_guard<std::mutex> held(ahead_lock);
            if (round != round_now) return;
            if (ahead().count(key)) continue;
            before = before_decoding;
        }
        if (before) before(each.path);
        Shown decoded = decoded_for_show(each.path, each.shown);
        const std::lock_guard<std::mutex> held(ahead_lock);
        if (round != round_now) return;  // forgotten while it was decoded
        ahead().insert_or_assign(key, std::move(decoded));
    }
}

void forget_ahead()
{
    const std::lock_guard<std::mutex> held(ahead_lock);
    ahead().clear();
    ++round_now;
}

BeforeDecoding set_before_decoding(BeforeDecoding before)
{
    const std::lock_guard<std::mutex> held(ahead_lock);
    std::swap(before_decoding, before);
    return before;
}

Shown show(const QString& path, QSize shown)
{
    {
        const std::lock_guard<std::mutex> held(ahead_lock);
        const auto found = ahead().find(ahead_key(path, shown));
        if (found != ahead().end()) {
            Shown decoded = std::move(found->second);
            ahead().erase(found);
            return decoded;
        }
    }
    return decoded_for_show(path, shown);
}

QString refused_words(const QString& reason)
{
    return QStringLiteral("The picture of this question cannot be shown. ") + reason;
}

}  // namespace ilvor::picture_file

#pragma once
// The one reader of a picture file: a question's picture from a paper's folder
// or a package, a child's photo. The file is read through the check of an
// outside file (a regular file within assets::PICTURE_FILE's bytes), its
// pixels are counted from its own header before it is decoded (at most
// assets::PICTURE_PIXELS), and it is decoded scaled down to the size it is
// shown at, so that neither a named pipe nor a picture of a hundred thousand
// pixels square can hold the program, and a phone's photo of a hundred
// megapixels takes no more memory than its picture on the screen.

#include "core/base/errors.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace ilvor::picture_file {

// The kinds of picture file the program opens: the name a person knows each
// by, and the endings its files have. Every other kind is refused as no
// picture, and a file chooser offers these endings.
struct Kind {
    QString name;
    QStringList endings;
};
inline const std::array<Kind, 4> KINDS = {{{QStringLiteral("PNG"), {QStringLiteral("png")}},
                                           {QStringLiteral("JPEG"), {QStringLiteral("jpg"), QStringLiteral("jpeg")}},
                                           {QStringLiteral("BMP"), {QStringLiteral("bmp")}},
                                           {QStringLiteral("GIF"), {QStringLiteral("gif")}}}};

// The kinds' names as a person reads them: "PNG, JPEG, BMP, GIF".
QString kind_names();

// A file chooser's filter offering every kind: "Pictures (*.png *.jpg ...)".
QString chooser_filter();

// A file that gave no picture. Its message says why in plain words and names
// the file: what the file is when it is no regular file, too many bytes, the
// system's reason it could not be opened, too many pixels, no picture or a
// damaged one.
class Unread : public FileError {
public:
    using FileError::FileError;
};

// The picture in the file at `path`, decoded at the least size that still
// covers `shown` (both its sides, keeping the picture's proportions; a side of
// 0 asks nothing), never enlarged. Unread when there is no picture to give;
// `kind` names what the picture is for, "a child's picture", in the words
// about pixels.
QImage read(const QString& path, const QString& kind, QSize shown);

// The bytes of the file at `path` through the check of an outside file, as
// `read` reads them; Unread with the reason when the file is refused.
QByteArray checked_bytes(const QString& path);

// The picture in `bytes`, read through the check from the file at `path`, as
// `read` decodes it. Both decode on a thread of Qt's global thread pool (the
// calling thread waits), where the toolkit converts and scales the picture in
// that one thread rather than in pieces spread over the pool.
QImage decode(QByteArray bytes, const QString& path, const QString& kind, QSize shown);

// How the pages name a question's picture in the words about pixels.
inline const QString QUESTION_PICTURE = QStringLiteral("a question's picture");

// A picture a paper names, as the pages show it: read as `read` reads it, or
// a null image and the words that say why there is none.
struct Shown {
    QImage image;
    QString refused;
};
Shown show(const QString& path, QSize shown);

// A picture a page is about to show: its file and the size it asks `show` for.
struct Wanted {
    QString path;
    QSize shown;
};

// Which decoding ahead is asked for: each `forget_ahead` begins a new one.
using AheadRound = std::uint64_t;
AheadRound ahead_round();

// Decodes each wanted picture as `show` would and keeps it for the one `show`
// of the same file and size that comes next, which takes it instead of
// reading the file: called on a worker thread, so that the window's thread
// never waits on a large picture (a photo of a hundred megapixels takes a
// second or more). Safe from any thread. `round` is `ahead_round()` when the
// decoding was asked for: once `forget_ahead` has been called since, nothing
// more is decoded and nothing decoded is kept.
void decode_ahead(const std::vector<Wanted>& wanted, AheadRound round);

// Drops every picture decoded ahead that no `show` took, and what the
// decodings ahead still running would keep.
void forget_ahead();

// Run by decode_ahead, on its thread, before it decodes each picture, with the
// picture's file: none unless set. A test holds a decoding there as a slow
// disk or a very large picture would hold it. Returns the one it replaces.
using BeforeDecoding = std::function<void(const QString& path)>;
BeforeDecoding set_before_decoding(BeforeDecoding before);

// What a page says in place of a question's picture it refused.
QString refused_words(const QString& reason);

}  // namespace ilvor::picture_file

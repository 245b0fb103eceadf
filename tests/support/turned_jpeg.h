#pragma once
// A JPEG whose pixels lie as a camera stored them, with the Exif orientation
// tag that says how to turn them to be shown: the toolkit's JPEG writer turns
// the pixels themselves and writes no tag, so it cannot make one.

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QString>

namespace ilvor::testing {

// `stored` as a JPEG of the best quality, carrying Exif orientation
// `orientation` (1 to 8: 6 is shown turned a quarter clockwise, 8 a quarter
// anticlockwise, 3 upside down).
inline QByteArray jpeg_with_orientation(const QImage& stored, quint16 orientation)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(100);
    writer.write(stored);
    const auto be16 = [](int v) { return QByteArray(1, char((v >> 8) & 0xff)) + char(v & 0xff); };
    // "Exif", a big-endian TIFF header, and its first directory of one entry:
    // tag 0x0112 (orientation), of one SHORT, then no next directory.
    const QByteArray exif = QByteArray("Exif\0\0", 6) + QByteArray::fromHex("4d4d002a00000008" "0001" "0112" "0003" "00000001") +
                            be16(orientation) + QByteArray(2, '\0') + QByteArray(4, '\0');
    return jpeg.left(2) + QByteArray::fromHex("ffe1") + be16(int(exif.size()) + 2) + exif + jpeg.mid(2);
}

// Writes jpeg_with_orientation(stored, orientation) at path; returns path.
inline QString write_jpeg_with_orientation(const QString& path, const QImage& stored, quint16 orientation)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(jpeg_with_orientation(stored, orientation));
    return path;
}

}  // namespace ilvor::testing

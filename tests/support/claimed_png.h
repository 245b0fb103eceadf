#pragma once
// A small PNG file whose header claims a picture of any size: a few hundred
// bytes that would take width x height x 4 bytes to decode. An interlaced one
// can only be decoded whole.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <zlib.h>

namespace ilvor::testing {

inline QByteArray png_claiming(quint32 width, quint32 height, bool interlaced = false)
{
    const auto be32 = [](quint32 v) {
        QByteArray out;
        for (int shift : {24, 16, 8, 0}) out += char((v >> shift) & 0xff);
        return out;
    };
    const auto chunk = [&](const QByteArray& type, const QByteArray& data) {
        const QByteArray body = type + data;
        return be32(quint32(data.size())) + body +
               be32(quint32(::crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))));
    };
    return QByteArray::fromHex("89504e470d0a1a0a") +
           chunk("IHDR", be32(width) + be32(height) + QByteArray::fromHex("08020000") + char(interlaced ? 1 : 0)) +
           chunk("IDAT", qCompress(QByteArray(100, '\0')).mid(4)) + chunk("IEND", {});
}

// Writes png_claiming(width, height, interlaced) at path; returns path.
inline QString write_png_claiming(const QString& path, quint32 width, quint32 height, bool interlaced = false)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(png_claiming(width, height, interlaced));
    return path;
}

}  // namespace ilvor::testing

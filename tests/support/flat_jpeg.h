#pragma once
// A JPEG photo of one grey of any size, written without ever holding its
// pixels: every 8 x 8 block is coded in two bits, so a photo of 100
// megapixels takes about 400 KB and decodes as a real one does.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace ilvor::testing {

inline QByteArray flat_jpeg(quint16 width, quint16 height)
{
    const auto be16 = [](int v) { return QByteArray(1, char((v >> 8) & 0xff)) + char(v & 0xff); };
    QByteArray out = QByteArray::fromHex("ffd8");
    // One quantisation table, and a frame of one 8-bit component.
    out += QByteArray::fromHex("ffdb") + be16(67) + char(0) + QByteArray(64, char(1));
    out += QByteArray::fromHex("ffc0") + be16(11) + char(8) + be16(height) + be16(width) + char(1) + char(1) +
           char(0x11) + char(0);
    // Each Huffman table has a single one-bit code: no change of the DC level,
    // and the end of the block.
    for (const char table : {char(0x00), char(0x10)}) {
        QByteArray counts(16, char(0));
        counts[0] = 1;
        out += QByteArray::fromHex("ffc4") + be16(20) + table + counts + char(0);
    }
    out += QByteArray::fromHex("ffda") + be16(8) + char(1) + char(1) + char(0) + char(0) + char(63) + char(0);
    const qint64 bits = qint64((width + 7) / 8) * ((height + 7) / 8) * 2;
    out += QByteArray(bits / 8, char(0));
    if (bits % 8) out += char(0xff >> (bits % 8));  // padded with ones
    return out + QByteArray::fromHex("ffd9");
}

// A progressive JPEG of one grey of any size: a first scan of the DC
// coefficients, then `ac_scans` scans (1 to 63) that share the AC ones out in
// bands, every block of each scan coded in one bit. Decoded, it holds every
// coefficient of the picture at once, as a real progressive one does.
inline QByteArray flat_progressive_jpeg(quint16 width, quint16 height, int ac_scans)
{
    const auto be16 = [](int v) { return QByteArray(1, char((v >> 8) & 0xff)) + char(v & 0xff); };
    QByteArray out = QByteArray::fromHex("ffd8");
    out += QByteArray::fromHex("ffdb") + be16(67) + char(0) + QByteArray(64, char(1));
    out += QByteArray::fromHex("ffc2") + be16(11) + char(8) + be16(height) + be16(width) + char(1) + char(1) +
           char(0x11) + char(0);
    // The DC table's one code is "no change", the AC table's the end of the block.
    for (const char table : {char(0x00), char(0x10)}) {
        QByteArray counts(16, char(0));
        counts[0] = 1;
        out += QByteArray::fromHex("ffc4") + be16(20) + table + counts + char(0);
    }
    const qint64 bits = qint64((width + 7) / 8) * ((height + 7) / 8);
    const auto scan = [&](int first, int last) {
        QByteArray coded = QByteArray::fromHex("ffda") + be16(8) + char(1) + char(1) + char(0) + char(first) +
                           char(last) + char(0) + QByteArray(bits / 8, char(0));
        if (bits % 8) coded += char(0xff >> (bits % 8));  // padded with ones
        return coded;
    };
    out += scan(0, 0);
    for (int band = 0; band < ac_scans; ++band) out += scan(1 + 63 * band / ac_scans, 63 * (band + 1) / ac_scans);
    return out + QByteArray::fromHex("ffd9");
}

// Writes flat_jpeg(width, height) at path; returns path.
inline QString write_flat_jpeg(const QString& path, quint16 width, quint16 height)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(flat_jpeg(width, height));
    return path;
}

}  // namespace ilvor::testing

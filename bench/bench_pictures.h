#pragma once
// The pictures of the picture benchmarks: a grey PNG made whole, and the
// nineteen-type fixture paper with every picture it names given the same bytes.

#include "core/base/json.h"
#include "core/base/places.h"
#include "core/papers/paper.h"
#include "core/storage/storage.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

namespace ilvor::bench {

inline QByteArray grey_png(int width, int height)
{
    QImage image(width, height, QImage::Format_Grayscale8);
    image.fill(128);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The fixture's paper in a folder of the papers folder, every picture it names
// the bytes given, registered in db.
inline paper::LoadedPaper paper_of(storage::Database& db, const QString& name, const QByteArray& picture)
{
    const QString folder = QDir(places::papers_dir()).filePath(name);
    QDir().mkpath(folder + QStringLiteral("/assets"));
    for (const char* file : {"cat.png", "dog.png", "fish.png", "map.png", "plant.png"}) {
        QFile out(folder + QStringLiteral("/assets/") + QString::fromLatin1(file));
        if (!out.open(QIODevice::WriteOnly) || out.write(picture) != picture.size()) qFatal("no picture written");
    }
    json::Json data = json::parse_file(QStringLiteral(ILVOR_FIXTURES_DIR "/all_types.json"));
    for (auto& section : data["sections"])
        for (auto& question : section["questions"])
            if (question["type"] == "mcq") question["image"] = "assets/cat.png";
    data["paper_id"] = name.toStdString();
    paper::LoadedPaper loaded = paper::paper_from_dict(data, folder);
    db.register_paper(loaded.paper, QStringLiteral("x"), storage::ORIGIN_SAMPLE);
    return loaded;
}

}  // namespace ilvor::bench

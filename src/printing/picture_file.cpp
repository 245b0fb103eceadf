#include "printing/picture_file.h"

#include "core/papers/assets.h"
#include "core/base/outside_file.h"

#include <QBuffer>
#include <QImageReader>

namespace ilvor::picture_file {

QImage read(const QString& path, const QString& kind)
{
    QByteArray bytes;
    try {
        bytes = outside_file::read(path, assets::PICTURE_FILE);
    } catch (const outside_file::Refused&) {
        throw;
    } catch (const FileError&) {
        return {};  // missing or not readable: no picture
    }
    return decode(std::move(bytes), path, kind);
}

QImage decode(QByteArray bytes, const QString& path, const QString& kind)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > assets::PICTURE_PIXELS)
        throw outside_file::Refused(outside_file::Refused::Why::too_large,
                                    QStringLiteral("The picture has more pixels than %1 can have (at most %2 million): %3")
                                        .arg(kind, QString::number(assets::PICTURE_PIXELS / 1'000'000), path));
    return reader.read();
}

Shown show(const QString& path)
{
    try {
        return {read(path, QUESTION_PICTURE), QString()};
    } catch (const outside_file::Refused& refused) {
        return {QImage(), refused.message()};
    }
}

QString refused_words(const QString& reason)
{
    return QStringLiteral("The picture of this question cannot be shown. ") + reason;
}

}  // namespace ilvor::picture_file

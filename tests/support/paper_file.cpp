#include "support/paper_file.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace ilvor::testing {

QString write_paper_file(const QString& folder, const json::Json& document)
{
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/paper.json");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(json::dump_pretty(document)) < 0)
        throw std::runtime_error("cannot write " + path.toStdString());
    file.close();
    return path;
}

}  // namespace ilvor::testing

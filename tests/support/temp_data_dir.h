#pragma once
// A fresh, empty data folder in a temporary directory for one test. While it lives,
// ILVOR_DATA_DIR names it; the previous value is restored and the folder removed
// when it goes.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace ilvor::testing {

class TempDataDir {
public:
    TempDataDir();
    ~TempDataDir();
    TempDataDir(const TempDataDir&) = delete;
    TempDataDir& operator=(const TempDataDir&) = delete;

    QString path() const { return dir_.path(); }
    // The absolute path of `name` inside the folder.
    QString file(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
    bool had_previous_;
    QByteArray previous_;
};

}  // namespace ilvor::testing

#pragma once
// Reading the paper documents the program keeps: only from its paper folders
// (the installed papers in the data folder, the sample papers), so that a path
// named by a database or a backup never opens anything else.

#include "core/base/json.h"
#include "core/papers/paper.h"

#include <QByteArray>
#include <QString>

#include <utility>

namespace ilvor::paper {

// Whether path is where the program keeps paper documents: the file and the
// folder its pictures resolve against both lie, once every symbolic link is
// followed, inside places::papers_dir() or places::SAMPLE_PAPERS (their links
// followed too). A path that names nothing yet, or whose text only starts like
// one of those folders ("papers/../x", "papers-other"), is not. Opens nothing.
bool is_paper_location(const QString& path);

// The bytes of a kept paper's document: only at a paper location, only a
// regular file, and at most json::MAX_FILE_BYTES; anything else is a
// FileError, as a missing file is. Never waits on what it finds (a named pipe,
// a device): a database or a backup may name any path.
QByteArray read_paper_file(const QString& path);

// Whether path names something on this computer that read_paper_file refuses
// (a named pipe, a device, a folder, a file too large): what no database of
// this program names. A path that names nothing here (a paper of another
// computer, a file since removed) does not; it opens as a missing file. Opens
// nothing.
bool names_foreign_paper_file(const QString& path);

// The kept paper document at path, parsed but not validated, and the folder
// its picture paths resolve against. Reads as read_paper_file.
std::pair<json::Json, QString> paper_file_data(const QString& path);

// Loads and validates the kept paper at path afresh, read as read_paper_file.
LoadedPaper open_paper_file(const QString& path);

}  // namespace ilvor::paper

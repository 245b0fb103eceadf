#pragma once
// The error kinds of the whole program. A ValueError's message is the text a
// user sees; the others describe what went wrong for the log.

#include <QString>
#include <QStringList>
#include <stdexcept>
#include <string>

namespace ilvor {

class Error : public std::exception {
public:
    explicit Error(QString message) : message_(std::move(message)), utf8_(message_.toStdString()) {}
    const QString& message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    QString message_;
    std::string utf8_;
};

// An invalid value; the message is user-facing.
class ValueError : public Error {
public:
    using Error::Error;
};

// An invalid paper document; carries every problem found, in document order.
// Its message lists the first MAX_LISTED of them and says how many more there
// are, so that a paper with thousands of problems is told in a box that fits.
class PaperError : public ValueError {
public:
    static constexpr qsizetype MAX_LISTED = 10;

    explicit PaperError(QStringList problems)
        : ValueError(_message_for(problems)), problems_(std::move(problems)) {}
    const QStringList& problems() const noexcept { return problems_; }

private:
    static QString _message_for(const QStringList& problems)
    {
        QString text = QStringLiteral("Invalid question paper:");
        for (const QString& p : problems.mid(0, MAX_LISTED)) text += QStringLiteral("\n- ") + p;
        if (problems.size() > MAX_LISTED)
            text += QStringLiteral("\n- and %1 more").arg(problems.size() - MAX_LISTED);
        return text;
    }
    QStringList problems_;
};

// An unusable paper package file.
class PackageError : public ValueError {
public:
    using ValueError::ValueError;
};

// A question id, answer-key entry or stored row that does not exist.
class KeyError : public Error {
public:
    explicit KeyError(QString key) : Error(QStringLiteral("'%1'").arg(key)), key_(std::move(key)) {}
    const QString& key() const noexcept { return key_; }

private:
    QString key_;
};

// A value of the wrong kind that no rule checks.
class TypeError : public Error {
public:
    using Error::Error;
};

// A file-system failure; the message is passed through from the system.
class FileError : public Error {
public:
    using Error::Error;
};

// A failure of the database, with SQLite's (extended) result code and message
// and the kind of failure the code names. Only storage (core/storage/sqlite.cpp)
// reads the codes: it names the kind when it throws, and everyone else asks
// kind().
class SqliteError : public Error {
public:
    enum class Kind {
        damaged,      // the file is no database, or a damaged one
        full,         // the disk (or the database's own limit) has no room
        read_only,    // the file or its disk may not be written
        denied,       // the system refused access (a lock, a permission): the folder may tell more
        cannot_open,  // the file could not be opened (missing, a folder, out of reach)
        disk_error,   // the disk failed a read or a write
        busy,         // another connection holds the database
        other,        // anything else: a constraint, a misuse, a closed database
    };

    SqliteError(int code, Kind kind, QString message) : Error(std::move(message)), code_(code), kind_(kind) {}
    int code() const noexcept { return code_; }
    Kind kind() const noexcept { return kind_; }

private:
    int code_;
    Kind kind_;
};

class NotImplementedError : public Error {
public:
    using Error::Error;
};

}  // namespace ilvor

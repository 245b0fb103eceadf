#pragma once
// The bounds of a paper document, and the one place that checks them.

#include "core/papers/paper.h"

#include <QByteArray>
#include <QStringList>

namespace ilvor::paper {

// What a paper may hold. Every outside paper document (a paper file, the
// "paper.json" of a package, a stored paper) is held to these bounds in one
// place, check_bounds below, before any of its questions is read,
// and a paper past any of them is refused with the place named:
//   bytes    a paper document of at most MAX_PAPER_BYTES (parse_document);
//   texts    a prompt, the instructions, an explanation, a model answer or a
//            grader's note of at most MAX_LONG_TEXT characters; every other
//            text (an option, item, word, tile, accepted answer, id, title,
//            picture's name, a key of an object) of at most MAX_TEXT; all the
//            texts of one question, and of the paper's and each section's own
//            keys, at most MAX_PART_TEXT together; and no character of any
//            text or key carrying more than one may (unicode.h);
//   entries  at most MAX_QUESTIONS questions; at most MAX_QUESTION_ENTRIES
//            entries in any list or object inside a question, and tiles
//            (both in paper.h);
//   depth    at most json::MAX_DEPTH nested lists and objects (the parser's);
//   time     one pass over the document, linear in its length; no text is
//            read before the pass has passed it.
// A page shows about three thousand characters; the bounds leave every real
// paper far inside them and keep reading and laying out a question quick.
inline constexpr qsizetype MAX_PAPER_BYTES = 4 * 1024 * 1024;
inline constexpr qsizetype MAX_LONG_TEXT = 4000;
inline constexpr qsizetype MAX_TEXT = 400;
inline constexpr qsizetype MAX_PART_TEXT = 32000;

// Parses the bytes of a paper document: a PaperError when they are more than
// MAX_PAPER_BYTES, a ValueError when they are not one JSON document.
Json parse_document(const QByteArray& utf8);

namespace detail {

// Every problem of a document with the bounds above (a paper of more than
// MAX_QUESTIONS questions is that one problem). Reads no text into a QString.
QStringList check_bounds(const Json& data);

}  // namespace detail

}  // namespace ilvor::paper

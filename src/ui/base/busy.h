#pragma once
// Long work (installing a paper, saving or restoring a backup) off the window's
// thread: the work runs on a worker thread while a busy indicator is shown and
// the window keeps redrawing, and its result or error is handed back to the
// window's thread. The work must not touch widgets, nor a database connection
// the window's thread uses: it opens its own.

#include <QString>
#include <QtGlobal>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

class QWidget;

namespace ilvor::busy {

// Runs work on a worker thread and returns once it has ended; meanwhile a busy
// indicator with `text` stands over `parent`, which takes no input. Whatever
// work raised is raised again here, on the calling thread.
void run_void(QWidget* parent, const QString& text, std::function<void()> work);

// As run_void, but the indicator shows only when the work has not ended within
// QUICK_MS: the window's thread waits that long for it first, so that work
// that is mostly quick (decoding a question's small pictures) shows no flash
// of a busy bar, and work that is not still leaves the window answering.
inline constexpr int QUICK_MS = 40;
void run_void_unless_quick(QWidget* parent, const QString& text, std::function<void()> work);

// How far the work has come, told from the worker thread: `done` of `total`.
using Report = std::function<void(qint64 done, qint64 total)>;

// As run_void, the indicator a bar that shows how far the work has come: work is
// handed a report to call, from its own thread, as often as it likes. Without a
// parent the indicator is a small window of its own, kept above the others.
void run_with_progress(QWidget* parent, const QString& text, std::function<void(const Report&)> work);

// The same for work that gives a result, which is returned.
template <class Work>
auto run(QWidget* parent, const QString& text, Work&& work) -> std::invoke_result_t<Work&>
{
    using Result = std::invoke_result_t<Work&>;
    if constexpr (std::is_void_v<Result>) {
        run_void(parent, text, std::forward<Work>(work));
    } else {
        std::optional<Result> result;
        run_void(parent, text, [&] { result.emplace(work()); });
        return std::move(*result);
    }
}

}  // namespace ilvor::busy

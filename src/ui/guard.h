#pragma once
// Keeps errors out of the toolkit's event loop: a slot's body runs inside
// run_guarded, and whatever it throws goes to a handler instead.

#include <QString>
#include <exception>
#include <utility>

namespace ilvor::guard {

// The text of an error for the log: its message, or "unknown error".
inline QString describe_error(std::exception_ptr error)
{
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("unknown error");
}

// Runs body; an error it throws is handed to handler, and an error of the
// handler itself is dropped, so nothing reaches the caller.
template <class Body, class Handler>
void run_guarded(Body&& body, Handler&& handler) noexcept
{
    try {
        std::forward<Body>(body)();
    } catch (...) {
        try {
            std::forward<Handler>(handler)(std::current_exception());
        } catch (...) {
        }
    }
}

}  // namespace ilvor::guard

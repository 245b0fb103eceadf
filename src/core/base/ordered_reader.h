#pragma once
// Reads many things at once (paper files, mostly) and hands them over in order.
//
// Items 0..count-1 are read by `read` on up to `cap` threads, the calling thread
// among them: each helper takes the next item nobody has taken, and the calling
// thread reads an item itself when it gets to one nobody has taken yet, so the
// order never waits on a thread the system would not start. Each item is handed
// to `take` on the calling thread in order, as soon as it and all before it are
// read.
//
// Stop: `take` returning false, or raising, stops the reading: no item after it
// is begun, and the helpers are stopped and joined before read_in_order returns
// (or passes the error on).
//
// Errors: a `read` that raises fails only its own item, which is handed over
// without a value and with the error's text; the failure is logged.

#include <QString>

#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace ilvor::ordered_reader {

template <class T>
struct Item {
    std::optional<T> value;  // none: `read` raised
    QString error;           // what it raised
};

// The cap for reading files: a few threads, never more than the machine has.
std::size_t files_cap();

namespace detail {

// Runs `read(i)` for every item on up to `cap` threads and `take(i)` on the
// calling thread in order; `read` must not raise.
void run(std::size_t count, std::size_t cap, const std::function<void(std::size_t)>& read,
         const std::function<bool(std::size_t)>& take);

// The text of the exception being handled, and that it is logged for `what`.
QString failed(const char* what, std::size_t index, std::exception_ptr error);

}  // namespace detail

// `what` names the items in the log ("paper file").
template <class T>
void read_in_order(std::size_t count, std::size_t cap, const char* what, const std::function<T(std::size_t)>& read,
                   const std::function<bool(std::size_t, Item<T>&)>& take)
{
    std::vector<Item<T>> items(count);
    detail::run(
        count, cap,
        [&](std::size_t i) {
            try {
                items[i].value.emplace(read(i));
            } catch (...) {
                items[i].error = detail::failed(what, i, std::current_exception());
            }
        },
        [&](std::size_t i) { return take(i, items[i]); });
}

}  // namespace ilvor::ordered_reader

#pragma once
// The warnings logged, from any thread, while it lives (one at a time).

#include <QString>
#include <QtGlobal>

#include <mutex>
#include <utility>
#include <vector>

namespace ilvor::testing {

class LoggedWarnings {
public:
    LoggedWarnings()
    {
        taken();  // none from before it
        previous_ = qInstallMessageHandler(&LoggedWarnings::handle);
    }
    ~LoggedWarnings() { qInstallMessageHandler(previous_); }
    LoggedWarnings(const LoggedWarnings&) = delete;
    LoggedWarnings& operator=(const LoggedWarnings&) = delete;

    // The warnings logged since it was made or last taken.
    std::vector<QString> taken()
    {
        const std::lock_guard hold(lock());
        return std::exchange(logged(), {});
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        if (type != QtWarningMsg) return;
        const std::lock_guard hold(lock());
        logged().push_back(message);
    }
    static std::mutex& lock()
    {
        static std::mutex held;
        return held;
    }
    static std::vector<QString>& logged()
    {
        static std::vector<QString> messages;
        return messages;
    }
    QtMessageHandler previous_;
};

}  // namespace ilvor::testing

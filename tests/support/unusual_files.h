#pragma once
// Files of the kinds a parent may pick by mistake, for the tests of the doors
// that read outside files.
//
// A file this program may not read, also for a test run as the superuser:
// while a WithoutReadOverride lives, the calling thread has put down its
// power to read past permissions, so a file with no read permission is
// refused to it as to anyone else. `active()` is false where that power could
// not be put down; such a test skips.

#include <QFile>
#include <QString>

#include <cstring>
#include <linux/capability.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

namespace ilvor::testing {

class WithoutReadOverride {
public:
    WithoutReadOverride()
    {
        if (::geteuid() != 0) {
            active_ = true;
            return;
        }
        if (::syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        lowered_ = ::syscall(SYS_capset, &header_, lowered) == 0;
        active_ = lowered_;
    }
    ~WithoutReadOverride()
    {
        if (lowered_) ::syscall(SYS_capset, &header_, saved_);
    }
    WithoutReadOverride(const WithoutReadOverride&) = delete;
    WithoutReadOverride& operator=(const WithoutReadOverride&) = delete;

    bool active() const { return active_; }

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool lowered_ = false;
    bool active_ = false;
};

// Makes `path` a file no one may read (nor write).
inline bool forbid_reading(const QString& path)
{
    return QFile::setPermissions(path, QFileDevice::Permissions());
}

// A Unix socket bound at `path` (a channel between running programs); its
// descriptor, or -1 where none could be made. The caller closes it.
inline int socket_at(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    if (fd < 0 || std::size_t(name.size()) >= sizeof address.sun_path) return -1;
    std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A Unix socket left at `path` as a program that listened there leaves it: a
// file name that is no file. True when it is there.
inline bool make_unix_socket(const QString& path)
{
    const int fd = socket_at(path);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

}  // namespace ilvor::testing

#pragma once
// A folder made immutable for as long as this lives (chattr +i): nothing in
// it can be made, renamed or removed, by root neither. A file made so cannot
// be opened for writing. taken is false where the file system or the test's
// rights do not allow it.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

struct ImmutableFolder {
    explicit ImmutableFolder(const std::string& folder) : fd(open(folder.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {
        int flags = 0;
        if (fd < 0 || ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) return;
        flags |= FS_IMMUTABLE_FL;
        taken = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ~ImmutableFolder() {
        int flags = 0;
        if (taken && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        if (fd >= 0) close(fd);
    }
    ImmutableFolder(const ImmutableFolder&) = delete;
    ImmutableFolder& operator=(const ImmutableFolder&) = delete;
    int fd;
    bool taken = false;
};

#include "input_os.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>  // SEEK_CUR

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace input_os {

#ifdef _WIN32
// A carriage return before a line feed is white space just like the line
// feed, so reading it untranslated changes no result.
void prepare(int fd) { _setmode(fd, _O_BINARY); }

std::size_t enlarge_pipe(int, std::size_t, std::size_t) { return 0; }

long long read_some(int fd, char* buffer, std::size_t size) {
    long long received;
    do {
        received = _read(fd, buffer, static_cast<unsigned>(std::min<std::size_t>(size, 1U << 30)));
    } while (received < 0 && errno == EINTR);
    return received;
}

void seek_back(int fd, long long bytes) {
    const int saved_errno = errno;
    _lseeki64(fd, -bytes, SEEK_CUR);
    errno = saved_errno;
}
#else
void prepare(int) {}

namespace {

// /proc/sys/fs/pipe-max-size, or `otherwise` where it cannot be read.
std::size_t largest_pipe_allowed(std::size_t otherwise) {
    const int fd = ::open("/proc/sys/fs/pipe-max-size", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return otherwise;
    char text[32];
    const ssize_t length = ::read(fd, text, sizeof text);
    ::close(fd);
    std::size_t bytes = 0;
    ssize_t i = 0;
    for (; i < length && text[i] >= '0' && text[i] <= '9' && bytes < (std::size_t{1} << 40); ++i) {
        bytes = bytes * 10 + static_cast<std::size_t>(text[i] - '0');
    }
    return i > 0 ? bytes : otherwise;
}

}  // namespace

std::size_t enlarge_pipe([[maybe_unused]] int fd, [[maybe_unused]] std::size_t wanted,
                         [[maybe_unused]] std::size_t preferred) {
#ifdef F_SETPIPE_SZ
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISFIFO(status.st_mode)) return 0;
    const int saved_errno = errno;
    if (wanted == 0) wanted = std::min(preferred, largest_pipe_allowed(preferred));
    const int size = fcntl(fd, F_GETPIPE_SZ);
    if (size >= 0 && static_cast<std::size_t>(size) < wanted) {
        // The system takes the size as an unsigned int; larger ones it refuses.
        fcntl(fd, F_SETPIPE_SZ, static_cast<int>(std::min<std::size_t>(wanted, UINT_MAX)));
    }
    const int now = fcntl(fd, F_GETPIPE_SZ);
    errno = saved_errno;
    return now > 0 ? static_cast<std::size_t>(now) : 0;
#else
    return 0;
#endif
}

long long read_some(int fd, char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t received = ::read(fd, buffer, size);
        if (received >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return received;
        if (errno != EINTR) {
            pollfd ready{fd, POLLIN, 0};
            if (poll(&ready, 1, -1) < 0 && errno != EINTR) return -1;
        }
    }
}

void seek_back(int fd, long long bytes) {
    const int saved_errno = errno;
    ::lseek(fd, static_cast<off_t>(-bytes), SEEK_CUR);
    errno = saved_errno;
}
#endif

}  // namespace input_os

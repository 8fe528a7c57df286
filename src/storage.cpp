#include "storage.h"

#include <cerrno>
#include <cstddef>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

// No huge-page advice: the system compacts memory to make huge pages,
// which costs a large input far more time than the fewer faults save.
NumberStorage obtain_storage(std::int32_t count) {
    const std::size_t numbers = static_cast<std::size_t>(count) + 1;
    return NumberStorage(static_cast<std::int32_t*>(std::calloc(numbers, sizeof(std::int32_t))));
}

void fault_in([[maybe_unused]] std::int32_t* first, [[maybe_unused]] std::int32_t count) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    // Only advice: a kernel without it refuses, and its errno must not stand
    // in for that of a failed write.
    const int saved_errno = errno;
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(first);
    const std::uintptr_t first_page = (begin + page - 1) & ~(page - 1);
    const std::uintptr_t end_page =
        (begin + static_cast<std::size_t>(count) * sizeof(std::int32_t)) & ~(page - 1);
    if (end_page > first_page) {
        madvise(reinterpret_cast<void*>(first_page), end_page - first_page, MADV_POPULATE_WRITE);
    }
    errno = saved_errno;
#endif
}

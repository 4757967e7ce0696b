// Preloaded into a test: a file system that takes a given number of direct writes and refuses the rest with
// EINVAL, as some do. At exit it appends what it saw to the file named by TUNEVANE_DIRECT_WRITES_LOG.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>

namespace {
std::atomic<long> taken;
std::atomic<long> refused;

using TWrite = ssize_t (*)(int, const void*, size_t, off_t);

ssize_t filter(int fd, const void* data, size_t size, off_t offset, const char* name)
{
    const auto real = reinterpret_cast<TWrite>(dlsym(RTLD_NEXT, name));
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_DIRECT) != 0) {
        const char* allowed = std::getenv("TUNEVANE_DIRECT_WRITES_ALLOWED");
        if (taken.fetch_add(1) >= (allowed != nullptr ? std::atol(allowed) : 0)) {
            taken.fetch_sub(1);
            refused.fetch_add(1);
            errno = EINVAL;
            return -1;
        }
    }
    return real(fd, data, size, offset);
}

struct TReport
{
    ~TReport()
    {
        const char* log = std::getenv("TUNEVANE_DIRECT_WRITES_LOG");
        if (FILE* file = log != nullptr ? std::fopen(log, "a") : nullptr) {
            std::fprintf(file, "taken %ld refused %ld\n", taken.load(), refused.load());
            std::fclose(file);
        }
    }
} report;
} // namespace

extern "C" ssize_t pwrite(int fd, const void* data, size_t size, off_t offset)
{
    return filter(fd, data, size, offset, "pwrite");
}

extern "C" ssize_t pwrite64(int fd, const void* data, size_t size, off_t offset)
{
    return filter(fd, data, size, offset, "pwrite64");
}

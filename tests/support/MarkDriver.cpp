// Not a driver: a library that leaves a mark when anything loads it. A data source setting
// that names it as a driver library must never get it loaded.
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

struct Mark {
    Mark()
    {
        if (const char* path = std::getenv("TARSEL_MARK_FILE")) {
            const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd >= 0) {
                [[maybe_unused]] const ssize_t n = ::write(fd, "loaded\n", 7);
                ::close(fd);
            }
        }
    }
} mark;

} // namespace

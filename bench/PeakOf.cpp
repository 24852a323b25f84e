// tarsel-bench-peak RESULT PROGRAM [ARGUMENTS...]
//
// Runs PROGRAM as a child of this small process and writes its wall time in seconds and its
// peak resident memory in kilobytes ("SECONDS KILOBYTES") to the file RESULT; exits with the
// program's exit status. A child started straight from the benchmark would have the
// benchmark's own resident size counted into its peak (see Spawn.h); started from here, it
// starts from this process's few pages, so the peak of a program as small as sqlite3 is its own.
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fputs("usage: tarsel-bench-peak RESULT PROGRAM [ARGUMENTS...]\n", stderr);
        return 127;
    }
    timespec start{}, end{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("tarsel-bench-peak: fork");
        return 127;
    }
    if (pid == 0) {
        execvp(argv[2], argv + 2);
        std::perror("tarsel-bench-peak: exec");
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            std::perror("tarsel-bench-peak: wait");
            return 127;
        }
    }
    clock_gettime(CLOCK_MONOTONIC, &end);
    const double seconds =
        double(end.tv_sec - start.tv_sec) + double(end.tv_nsec - start.tv_nsec) / 1e9;
    FILE* result = std::fopen(argv[1], "w");
    if (!result || std::fprintf(result, "%.6f %ld\n", seconds, usage.ru_maxrss) < 0 ||
        std::fclose(result) != 0) {
        std::perror("tarsel-bench-peak: the result file");
        return 127;
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// spawn_probe RESULT_FD [--out FILE] PROGRAM ARGS...: runs the program and writes "<seconds> <peak
// KiB> <status>" to RESULT_FD. With --out its standard output goes to FILE, opened (and emptied)
// within the time, as a shell's "> FILE" is: emptying a large file costs as much as the system
// takes to free its blocks. A child of a large process starts with that process's peak memory on its record
// (it shares its pages until it starts the program), so the benchmark starts the run from this
// small process instead: the run's peak is then its own, plus this program's few hundred KiB.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

int main(int argc, char** argv) {
    if (argc < 3) return 125;
    const int resultFd = std::atoi(argv[1]);
    int first = 2;
    const char* out = nullptr;
    if (std::strcmp(argv[first], "--out") == 0) {
        if (argc < 5) return 125;
        out = argv[first + 1];
        first += 2;
    }
    timespec start{}, end{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    const pid_t pid = fork();
    if (pid < 0) return 126;
    if (pid == 0) {
        close(resultFd);
        if (out) {
            const int fd = open(out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || dup2(fd, 1) < 0) _exit(127);
            close(fd);
        }
        execvp(argv[first], argv + first);
        _exit(127);
    }
    int status = 0;
    rusage ru{};
    if (wait4(pid, &status, 0, &ru) != pid) return 126;
    clock_gettime(CLOCK_MONOTONIC, &end);
    const double seconds = static_cast<double>(end.tv_sec - start.tv_sec) + 1e-9 * static_cast<double>(end.tv_nsec - start.tv_nsec);
    char line[96];
    const int n = std::snprintf(line, sizeof line, "%.9f %ld %d\n", seconds, ru.ru_maxrss, status);
    return n > 0 && write(resultFd, line, static_cast<size_t>(n)) == n ? 0 : 126;
}

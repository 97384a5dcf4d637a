// spawn_probe RESULT_FD PROGRAM ARGS...: runs the program and writes "<seconds> <peak KiB> <status>"
// to RESULT_FD. A child of a large process starts with that process's peak memory on its record
// (it shares its pages until it starts the program), so the benchmark starts the run from this
// small process instead: the run's peak is then its own, plus this program's few hundred KiB.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

int main(int argc, char** argv) {
    if (argc < 3) return 125;
    const int resultFd = std::atoi(argv[1]);
    timespec start{}, end{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    const pid_t pid = fork();
    if (pid < 0) return 126;
    if (pid == 0) {
        close(resultFd);
        execvp(argv[2], argv + 2);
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

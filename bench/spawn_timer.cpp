// Times whole programs from start to exit, as a shell or a script starts
// them: posix_spawn with standard input from a file and standard output to
// /dev/null, then waitpid. The programs run alternately, round after round,
// after a few warm-up rounds, so that the machine's load falls on each
// alike; each one's fastest and median run are printed, in microseconds.
//
//   spawn_timer RUNS WARMUP [-- NAME INPUT PROGRAM [ARGUMENT...]]...
//
// prints one line a program: NAME FASTEST_US MEDIAN_US.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Program {
    std::string name;
    std::string input;
    std::vector<char*> argv;  // null-terminated
    std::vector<double> microseconds;
};

double run_once(Program& program) {
    const int input = open(program.input.c_str(), O_RDONLY | O_CLOEXEC);
    if (input < 0) {
        std::perror(program.input.c_str());
        std::exit(2);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int error = posix_spawn(&child, program.argv[0], &actions, nullptr, program.argv.data(), environ);
    int status = 0;
    if (error == 0) waitpid(child, &status, 0);
    const auto stop = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    close(input);
    if (error != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "spawn_timer: %s did not exit with status 0\n", program.name.c_str());
        std::exit(2);
    }
    return std::chrono::duration<double, std::micro>(stop - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: spawn_timer RUNS WARMUP [-- NAME INPUT PROGRAM [ARGUMENT...]]...\n");
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    const int warmup = std::atoi(argv[2]);
    if (runs < 1 || warmup < 0) {
        std::fprintf(stderr, "spawn_timer: RUNS must be at least 1 and WARMUP at least 0\n");
        return 2;
    }
    std::vector<Program> programs;
    for (int i = 3; i < argc; ++i) {
        if (std::string(argv[i]) == "--") {
            if (i + 3 >= argc) {
                std::fprintf(stderr, "spawn_timer: a program needs a name, an input and a path\n");
                return 2;
            }
            programs.push_back({argv[i + 1], argv[i + 2], {}, {}});
            i += 2;
        } else if (!programs.empty()) {
            programs.back().argv.push_back(argv[i]);
        }
    }
    for (Program& program : programs) program.argv.push_back(nullptr);
    for (int round = 0; round < warmup + runs; ++round) {
        for (Program& program : programs) {
            const double microseconds = run_once(program);
            if (round >= warmup) program.microseconds.push_back(microseconds);
        }
    }
    for (Program& program : programs) {
        std::vector<double>& times = program.microseconds;
        std::sort(times.begin(), times.end());
        std::printf("%s %.1f %.1f\n", program.name.c_str(), times.front(), times[times.size() / 2]);
    }
    return 0;
}

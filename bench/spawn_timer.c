// Times whole programs from start to exit, as a shell or a script starts
// them, and takes each one's peak resident memory: posix_spawn with
// standard input from a file (or, with --pipe, from `cat FILE` through a
// pipe) and standard output to /dev/null, then wait4. The programs run
// alternately, round after round, after a few warm-up rounds, so that the
// machine's load falls on each alike.
//
// Written in C, and linked statically where it can be, because the kernel
// counts the launcher in: posix_spawn runs the child in the launcher's
// memory until it execs, and the child's peak (ru_maxrss) keeps the larger
// of that memory's peak and its own. A Python parent put its 15 MiB into
// every figure; this launcher's is below an empty C program's, and it
// prints it: a figure at or below it may be the launcher's, not the
// program's.
//
//   spawn_timer [--pipe] RUNS WARMUP [-- NAME INPUT [VARIABLE=VALUE...] PROGRAM [ARGUMENT...]]...
//
// The assignments before a program's path are added to its environment.
// Prints one line a program, the medians and the peak over the timed runs:
//   NAME FASTEST_US MEDIAN_US MEDIAN_USER_US MEDIAN_SYSTEM_US PEAK_KIB
// and last `launcher PEAK_KIB`, the peak of the launcher's own memory.
#define _GNU_SOURCE
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

struct sample {
    double wall_us;
    double user_us;
    double system_us;
    long peak_kib;
};

struct program {
    const char* name;
    const char* input;
    char** argv;     // into main's argv, ended by the null that replaced the next "--"
    char** environ;  // its assignments, then the launcher's environment less the names they set
    struct sample* samples;
};

static void fail(const char* what) {
    perror(what);
    exit(2);
}

static void* allocate(size_t count, size_t size) {
    void* memory = calloc(count, size);
    if (memory == NULL) fail("spawn_timer");
    return memory;
}

static double microseconds_between(const struct timespec* start, const struct timespec* stop) {
    return (double)(stop->tv_sec - start->tv_sec) * 1e6 + (double)(stop->tv_nsec - start->tv_nsec) / 1e3;
}

static double microseconds_of(const struct timeval* time) {
    return (double)time->tv_sec * 1e6 + (double)time->tv_usec;
}

// The launcher's environment with `assignments` in front, replacing any
// variable of the same name.
static char** environment_with(char** assignments, size_t assignment_count) {
    size_t inherited = 0;
    while (environ[inherited] != NULL) ++inherited;
    char** result = allocate(assignment_count + inherited + 1, sizeof *result);
    size_t used = 0;
    for (size_t i = 0; i < assignment_count; ++i) result[used++] = assignments[i];
    for (size_t i = 0; i < inherited; ++i) {
        const size_t name_length = strcspn(environ[i], "=");
        int replaced = 0;
        for (size_t j = 0; j < assignment_count; ++j) {
            replaced |= strncmp(assignments[j], environ[i], name_length + 1) == 0;
        }
        if (!replaced) result[used++] = environ[i];
    }
    return result;
}

static struct sample run_once(const struct program* program, int through_pipe) {
    const int input = open(program->input, O_RDONLY | O_CLOEXEC);
    if (input < 0) fail(program->input);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);

    struct timespec start;
    struct timespec stop;
    clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t cat = 0;
    int pipe_read = -1;
    if (through_pipe) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) fail("pipe2");
        posix_spawn_file_actions_t cat_actions;
        posix_spawn_file_actions_init(&cat_actions);
        posix_spawn_file_actions_adddup2(&cat_actions, input, 0);
        posix_spawn_file_actions_adddup2(&cat_actions, ends[1], 1);
        char* cat_argv[] = {"cat", NULL};
        const int error = posix_spawnp(&cat, "cat", &cat_actions, NULL, cat_argv, environ);
        posix_spawn_file_actions_destroy(&cat_actions);
        close(ends[1]);
        if (error != 0) {
            fprintf(stderr, "spawn_timer: cannot start cat: %s\n", strerror(error));
            exit(2);
        }
        pipe_read = ends[0];
        posix_spawn_file_actions_adddup2(&actions, pipe_read, 0);
    } else {
        posix_spawn_file_actions_adddup2(&actions, input, 0);
    }
    pid_t child = 0;
    const int error = posix_spawn(&child, program->argv[0], &actions, NULL, program->argv, program->environ);
    int status = 0;
    struct rusage usage;
    memset(&usage, 0, sizeof usage);
    if (error == 0 && wait4(child, &status, 0, &usage) < 0) fail("wait4");
    clock_gettime(CLOCK_MONOTONIC, &stop);
    posix_spawn_file_actions_destroy(&actions);
    if (pipe_read >= 0) close(pipe_read);
    // cat may end by SIGPIPE when the program stops reading before the
    // end of the input; its status says nothing of the program.
    if (cat > 0 && waitpid(cat, NULL, 0) < 0) fail("waitpid");
    close(input);
    if (error != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "spawn_timer: %s did not exit with status 0\n", program->name);
        exit(2);
    }
    struct sample sample = {microseconds_between(&start, &stop), microseconds_of(&usage.ru_utime),
                            microseconds_of(&usage.ru_stime), usage.ru_maxrss};
    return sample;
}

// The high-water mark of the launcher's own memory, which its children
// share until they exec. Not getrusage's ru_maxrss for the launcher itself:
// that keeps the peak of whatever process execed it, a Python one too.
static long own_peak_kib(void) {
    FILE* status = fopen("/proc/self/status", "r");
    if (status == NULL) fail("/proc/self/status");
    char line[256];
    long peak = -1;
    while (peak < 0 && fgets(line, sizeof line, status) != NULL) {
        if (sscanf(line, "VmHWM: %ld kB", &peak) != 1) peak = -1;
    }
    fclose(status);
    if (peak < 0) {
        fprintf(stderr, "spawn_timer: /proc/self/status has no VmHWM\n");
        exit(2);
    }
    return peak;
}

static int compare_doubles(const void* left, const void* right) {
    const double a = *(const double*)left;
    const double b = *(const double*)right;
    return (a > b) - (a < b);
}

// Sorts `values` and returns the median (the upper one of an even count).
static double median(double* values, int count) {
    qsort(values, (size_t)count, sizeof *values, compare_doubles);
    return values[count / 2];
}

int main(int argc, char** argv) {
    int first = 1;
    int through_pipe = 0;
    if (argc > 1 && strcmp(argv[1], "--pipe") == 0) {
        through_pipe = 1;
        ++first;
    }
    if (argc < first + 2) {
        fprintf(stderr,
                "usage: spawn_timer [--pipe] RUNS WARMUP "
                "[-- NAME INPUT [VARIABLE=VALUE...] PROGRAM [ARGUMENT...]]...\n");
        return 2;
    }
    const int runs = atoi(argv[first]);
    const int warmup = atoi(argv[first + 1]);
    if (runs < 1 || warmup < 0) {
        fprintf(stderr, "spawn_timer: RUNS must be at least 1 and WARMUP at least 0\n");
        return 2;
    }

    struct program* programs = allocate((size_t)argc, sizeof *programs);
    int count = 0;
    for (int i = first + 2; i < argc; ++i) {
        if (strcmp(argv[i], "--") != 0) continue;
        int end = i + 1;
        while (end < argc && strcmp(argv[end], "--") != 0) ++end;
        int path = i + 3;
        while (path < end && strchr(argv[path], '=') != NULL) ++path;
        if (path >= end) {
            fprintf(stderr, "spawn_timer: a program needs a name, an input and a path\n");
            return 2;
        }
        struct program* program = &programs[count++];
        program->name = argv[i + 1];
        program->input = argv[i + 2];
        program->argv = &argv[path];
        program->environ = environment_with(&argv[i + 3], (size_t)(path - i - 3));
        program->samples = allocate((size_t)runs, sizeof *program->samples);
        i = end - 1;
    }
    // Each program's arguments end where the next "--" was.
    for (int i = first + 2; i < argc; ++i) {
        if (strcmp(argv[i], "--") == 0) argv[i] = NULL;
    }

    for (int round = 0; round < warmup + runs; ++round) {
        for (int p = 0; p < count; ++p) {
            const struct sample sample = run_once(&programs[p], through_pipe);
            if (round >= warmup) programs[p].samples[round - warmup] = sample;
        }
    }

    double* wall = allocate((size_t)runs, sizeof *wall);
    double* user = allocate((size_t)runs, sizeof *user);
    double* system = allocate((size_t)runs, sizeof *system);
    for (int p = 0; p < count; ++p) {
        long peak = 0;
        for (int r = 0; r < runs; ++r) {
            wall[r] = programs[p].samples[r].wall_us;
            user[r] = programs[p].samples[r].user_us;
            system[r] = programs[p].samples[r].system_us;
            if (programs[p].samples[r].peak_kib > peak) peak = programs[p].samples[r].peak_kib;
        }
        const double median_wall = median(wall, runs);
        printf("%s %.1f %.1f %.1f %.1f %ld\n", programs[p].name, wall[0], median_wall, median(user, runs),
               median(system, runs), peak);
    }
    printf("launcher %ld\n", own_peak_kib());
    return 0;
}

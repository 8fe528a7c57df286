// A single-step tracer for bench/estimate.py, for x86-64 Linux: it runs a
// program under ptrace one instruction at a time and writes the address of
// each instruction executed after the program reaches one mark and before
// it reaches the other, one hexadecimal number a line, in order. The
// addresses are those of the program's file (its load bias taken off), so
// that they are looked up in its disassembly as qemu's trace is. It traces
// what qemu cannot run, the AVX-512 levels, on a processor that has them.
//
// usage: single_step LOG BEGIN END PROGRAM [ARGUMENT...]
// BEGIN and END are the marks' addresses in the file, in hexadecimal as nm
// prints them. The tracer exits with the program's status.
#define _POSIX_C_SOURCE 200809L

#include <elf.h>
#include <errno.h>
#include <fcntl.h>
#include <inttypes.h>
#include <signal.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ptrace.h>
#include <sys/types.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

static const char* program_name = "single_step";

static void fail(const char* what) {
    fprintf(stderr, "%s: %s: %s\n", program_name, what, strerror(errno));
    exit(2);
}

// In the child before it becomes the program: no exit handler of the
// tracer's runs twice.
static void fail_in_child(const char* what) {
    fprintf(stderr, "%s: %s: %s\n", program_name, what, strerror(errno));
    _exit(127);
}

static void fail_plainly(const char* what) {
    fprintf(stderr, "%s: %s\n", program_name, what);
    exit(2);
}

static uint64_t parse_address(const char* text) {
    char* rest = NULL;
    errno = 0;
    const unsigned long long value = strtoull(text, &rest, 16);
    if (errno != 0 || rest == text || *rest != '\0') fail_plainly("an address is not a hexadecimal number");
    return (uint64_t)value;
}

// The entry point the file names.
static uint64_t file_entry(const char* path) {
    const int file = open(path, O_RDONLY | O_CLOEXEC);
    if (file == -1) fail(path);
    Elf64_Ehdr header;
    const ssize_t got = pread(file, &header, sizeof header, 0);
    if (got == -1) fail(path);
    if (close(file) == -1) fail(path);
    if ((size_t)got != sizeof header || memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64)
        fail_plainly("the program is not a 64-bit ELF file");
    return header.e_entry;
}

// The entry point where the process has it (AT_ENTRY in its auxiliary
// vector); less the file's, it is the load bias, 0 unless position
// independent.
static uint64_t process_entry(pid_t child) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%ld/auxv", (long)child);
    const int file = open(path, O_RDONLY | O_CLOEXEC);
    if (file == -1) fail(path);
    Elf64_auxv_t entry;
    uint64_t found = 0;
    for (;;) {
        const ssize_t got = read(file, &entry, sizeof entry);
        if (got == -1) fail(path);
        if ((size_t)got != sizeof entry || entry.a_type == AT_NULL) break;
        if (entry.a_type == AT_ENTRY) found = entry.a_un.a_val;
    }
    if (close(file) == -1) fail(path);
    if (found == 0) fail_plainly("the process's auxiliary vector has no entry point");
    return found;
}

// Resumes the child by `request` (a step or to go on), handing it the
// signal it stopped with unless that was the tracer's own trap, and waits
// for its next stop or its end.
static int resume(pid_t child, enum __ptrace_request request, int status) {
    const int signal = WIFSTOPPED(status) && WSTOPSIG(status) != SIGTRAP ? WSTOPSIG(status) : 0;
    if (ptrace(request, child, NULL, (void*)(intptr_t)signal) == -1) fail("ptrace");
    if (waitpid(child, &status, 0) == -1) fail("waitpid");
    if (WIFSIGNALED(status)) {
        fprintf(stderr, "%s: the program was killed by signal %d\n", program_name, WTERMSIG(status));
        exit(2);
    }
    return status;
}

static uint64_t instruction_pointer(pid_t child) {
    errno = 0;
    const long rip = ptrace(PTRACE_PEEKUSER, child, (void*)(uintptr_t)offsetof(struct user, regs.rip), NULL);
    if (errno != 0) fail("ptrace");
    return (uint64_t)rip;
}

int main(int argc, char** argv) {
    if (argc > 0 && argv[0][0] != '\0') program_name = argv[0];
    if (argc < 5) {
        fprintf(stderr, "usage: %s LOG BEGIN END PROGRAM [ARGUMENT...]\n", program_name);
        return 2;
    }
    const uint64_t begin = parse_address(argv[2]);
    const uint64_t end = parse_address(argv[3]);
    const char* const program = argv[4];
    FILE* const log = fopen(argv[1], "we");  // not the program's to inherit
    if (log == NULL) fail(argv[1]);

    const pid_t child = fork();
    if (child == -1) fail("fork");
    if (child == 0) {
        if (ptrace(PTRACE_TRACEME, 0, NULL, NULL) == -1) fail_in_child("ptrace");
        execv(program, argv + 4);
        fail_in_child(program);
    }
    // The child stops with a trap as it starts the program.
    int status = 0;
    if (waitpid(child, &status, 0) == -1) fail("waitpid");
    if (!WIFSTOPPED(status) || WSTOPSIG(status) != SIGTRAP) fail_plainly("the program did not start");
    // The child goes with the tracer, whatever ends it.
    if (ptrace(PTRACE_SETOPTIONS, child, NULL, (void*)(intptr_t)PTRACE_O_EXITKILL) == -1) fail("ptrace");
    const uint64_t bias = process_entry(child) - file_entry(program);

    // To the first mark at full speed, by a breakpoint (int3) there, which
    // is then taken away; stepping costs a trap an instruction.
    const uint64_t mark = begin + bias;
    errno = 0;
    const long word = ptrace(PTRACE_PEEKTEXT, child, (void*)(uintptr_t)mark, NULL);
    if (errno != 0) fail("ptrace");
    const long trap = (long)(((unsigned long)word & ~0xfful) | 0xccul);
    if (ptrace(PTRACE_POKETEXT, child, (void*)(uintptr_t)mark, (void*)trap) == -1) fail("ptrace");
    do {
        status = resume(child, PTRACE_CONT, status);
    } while (WIFSTOPPED(status) && WSTOPSIG(status) != SIGTRAP);
    if (WIFEXITED(status)) fail_plainly("the program ended before it reached the first mark");
    if (instruction_pointer(child) != mark + 1) fail_plainly("the program stopped where it has no mark");
    if (ptrace(PTRACE_POKETEXT, child, (void*)(uintptr_t)mark, (void*)word) == -1) fail("ptrace");
    if (ptrace(PTRACE_POKEUSER, child, (void*)(uintptr_t)offsetof(struct user, regs.rip),
               (void*)(uintptr_t)mark) == -1)
        fail("ptrace");

    // The mark itself is not written; every instruction after it is, up to the other mark.
    for (status = resume(child, PTRACE_SINGLESTEP, status); !WIFEXITED(status);
         status = resume(child, PTRACE_SINGLESTEP, status)) {
        // A signal stops it before the instruction runs: the step is taken
        // again when the signal is handed on.
        if (WSTOPSIG(status) != SIGTRAP) continue;
        const uint64_t at = instruction_pointer(child) - bias;
        if (at == end) break;
        if (fprintf(log, "%" PRIx64 "\n", at) < 0) fail(argv[1]);
    }
    if (fclose(log) != 0) fail(argv[1]);
    if (WIFEXITED(status)) fail_plainly("the program ended before it reached the second mark");
    // The rest at full speed.
    while (!WIFEXITED(status)) status = resume(child, PTRACE_CONT, status);
    return WEXITSTATUS(status);
}

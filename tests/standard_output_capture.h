// What the program writes to standard output, caught by pointing the
// descriptor at a temporary file for a while: the reports write through the
// descriptor itself, as the program does.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "output.h"

#ifdef _WIN32
#include <io.h>
#define INTSTATS_DUP _dup
#define INTSTATS_DUP2 _dup2
#define INTSTATS_CLOSE _close
#else
#include <unistd.h>
#define INTSTATS_DUP dup
#define INTSTATS_DUP2 dup2
#define INTSTATS_CLOSE close
#endif

namespace standard_output_capture {

template <class Write>
std::string captured(Write write) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), &std::fclose);
    if (!file) return "cannot make a temporary file";
    std::fflush(stdout);  // the test runner's own output stays where it was
    const int saved = INTSTATS_DUP(1);
    INTSTATS_DUP2(fileno(file.get()), 1);
    write();
    standard_output.flush();
    INTSTATS_DUP2(saved, 1);
    INTSTATS_CLOSE(saved);
    std::rewind(file.get());
    std::string text;
    char chunk[4096];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0;)
        text.append(chunk, got);
    return text;
}

}  // namespace standard_output_capture

#undef INTSTATS_DUP
#undef INTSTATS_DUP2
#undef INTSTATS_CLOSE

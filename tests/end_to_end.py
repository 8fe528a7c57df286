#!/usr/bin/env python3
"""End-to-end tests of the intstats executable: bytes in, exact bytes out.

Each case of the table is the bytes on standard input, the exact bytes
expected on standard output, the exit status and the exact bytes expected
on standard error. The expectations are the Linux ones; for the Windows
executable, run under an emulator, they are turned into that platform's
(CR LF line ends, the C runtime's NaN spelling) rather than kept twice.
"""

import argparse
import fcntl
import os
import pty
import re
import resource
import select
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time
import tty
import unittest

parser = argparse.ArgumentParser(description=__doc__)
parser.add_argument("--program", required=True, help="the intstats executable")
parser.add_argument("--emulator", default="", help="runs the program, e.g. wine")
parser.add_argument("--windows", action="store_true", help="expect Windows text conventions")
parser.add_argument("--sanitized", action="store_true", help="the program is a sanitizer build")
parser.add_argument("--nan", default="-nan", help="how the platform spells the NaN of 0.0 / 0.0")
OPTIONS, UNITTEST_ARGUMENTS = parser.parse_known_args()
PROGRAM = os.path.abspath(OPTIONS.program)
EMULATOR = OPTIONS.emulator.split()
WINDOWS = OPTIONS.windows
SANITIZED = OPTIONS.sanitized
PLATFORM_NAN = ("-nan(ind)" if WINDOWS else OPTIONS.nan).encode()
TIMEOUT = 120 if EMULATOR else 60

FIRST_PROMPT = b"\n enter total no of elements=>"
SECOND_PROMPT = b"\n enter elements=>"
INT_MAX = 2147483647
INT_MIN = -2147483648


def report_lines(minimum, maximum, total, average) -> bytes:
    return (f"Minimum value: {minimum}\nMaximum value: {maximum}\n"
            f"Sum: {total}\nAverage: {average}\n").encode()


def dialogue(minimum, maximum, total, average) -> bytes:
    return FIRST_PROMPT + SECOND_PROMPT + report_lines(minimum, maximum, total, average)


EMPTY = dialogue(INT_MAX, INT_MIN, 0, "-nan")
ZEROS = dialogue(0, 0, 0, 0)


def negative_count(count: int) -> bytes:
    return f"intstats: invalid count {count}: must not be negative\n".encode()


# name, standard input, standard output, exit status, standard error
CASES = [
    ("typical", b"4\n3 -1 10 8\n", dialogue(-1, 10, 20, 5), 0, b""),
    ("one_line", b"3 5 1 4\n", dialogue(1, 5, 10, 3.33333), 0, b""),
    ("many_lines", b"3\n5\n1\n4\n", dialogue(1, 5, 10, 3.33333), 0, b""),
    ("no_final_line_end", b"3\n5 1 4", dialogue(1, 5, 10, 3.33333), 0, b""),
    ("crlf_line_ends", b"3\r\n5 1 4\r\n", dialogue(1, 5, 10, 3.33333), 0, b""),
    ("every_white_space", b" \t\n\v\f\r2\t\v\f\r\n 5\n\n\n6 ", dialogue(5, 6, 11, 5.5), 0, b""),
    ("count_zero", b"0\n", EMPTY, 0, b""),
    ("count_zero_ignores_rest", b"0 5 6\n", EMPTY, 0, b""),
    ("extra_numbers_unread", b"2 8 9 1 -100 junk\n", dialogue(8, 9, 17, 8.5), 0, b""),
    ("single", b"1\n7\n", dialogue(7, 7, 7, 7), 0, b""),
    ("plus_sign_and_leading_zeros", b"3 +5 007 -0008", dialogue(-8, 7, 4, 1.33333), 0, b""),
    ("negative_zero", b"1 -0", dialogue(0, 0, 0, 0), 0, b""),
    ("sum_wraps", b"2 2147483647 1", dialogue(1, INT_MAX, INT_MIN, "-1.07374e+09"), 0, b""),
    ("sum_wraps_down", b"2 -2147483648 -1", dialogue(INT_MIN, -1, INT_MAX, "1.07374e+09"), 0, b""),
    ("limits", b"2 -2147483648 2147483647", dialogue(INT_MIN, INT_MAX, -1, -0.5), 0, b""),
    ("average_exponent", b"1 1000000", dialogue(1000000, 1000000, 1000000, "1e+06"), 0, b""),
    # Input that ends or fails before the count: the count is 0.
    ("empty_input", b"", EMPTY, 0, b""),
    ("only_white_space", b" \n\t\n", EMPTY, 0, b""),
    ("count_not_a_number", b"abc\n1 2\n", EMPTY, 0, b""),
    ("count_lone_sign", b"- 3 1 2 3", EMPTY, 0, b""),
    # A failed element is 0, and so is every element after it.
    ("lone_minus_element", b"1\n-x", ZEROS, 0, b""),
    ("element_not_a_number", b"3 1 x 5", dialogue(0, 1, 1, 0.333333), 0, b""),
    ("hexadecimal_stops_at_x", b"2 0x10 5", ZEROS, 0, b""),
    ("digit_grouping_stops_at_comma", b"2 1,000", dialogue(0, 1, 1, 0.5), 0, b""),
    ("decimal_point_stops", b"2 1.5 4", dialogue(0, 1, 1, 0.5), 0, b""),
    ("nul_byte", b"2 5\x00 6", dialogue(0, 5, 5, 2.5), 0, b""),
    ("byte_above_ascii", b"2 5\xc3\xa9 6", dialogue(0, 5, 5, 2.5), 0, b""),
    ("input_ends_early", b"3 1 2", dialogue(0, 2, 3, 1), 0, b""),
    ("input_ends_after_sign", b"2 4 -", dialogue(0, 4, 4, 2), 0, b""),
    ("element_above_range", b"2 2147483648 5", dialogue(0, INT_MAX, INT_MAX, "1.07374e+09"), 0, b""),
    ("element_below_range", b"2 -2147483649 5", dialogue(INT_MIN, 0, INT_MIN, "-1.07374e+09"), 0, b""),
    ("element_thirty_digits", b"1 -123456789012345678901234567890", dialogue(INT_MIN, INT_MIN, INT_MIN, "-2.14748e+09"), 0, b""),
    ("element_long_leading_zeros", b"1 " + b"0" * 40 + b"42", dialogue(42, 42, 42, 42), 0, b""),
    # A count past the range is the nearest limit, and no number is read.
    ("huge_count_without_numbers", b"2147483647\n", ZEROS, 0, b""),
    ("count_above_range", b"99999999999 1 2", ZEROS, 0, b""),
    ("count_just_above_range", b"2147483648\n1 2 3\n", ZEROS, 0, b""),
    # A negative count is refused with a message and status 1. Minus one is
    # the count whose storage, one number more, is empty rather than too
    # large to obtain.
    ("negative_count", b"-5\n1 2 3\n", FIRST_PROMPT, 1, negative_count(-5)),
    ("negative_count_minus_one", b"-1\n1 2\n", FIRST_PROMPT, 1, negative_count(-1)),
    ("negative_count_lowest", b"-2147483648\n", FIRST_PROMPT, 1, negative_count(INT_MIN)),
    ("count_below_range", b"-2147483649\n", FIRST_PROMPT, 1, negative_count(INT_MIN)),
    ("count_negative_zero", b"-0 5\n", EMPTY, 0, b""),
]

# On Windows a 0x1A ends the input; elsewhere it is an ordinary byte that
# fails the field it starts. Either way no number after it is read.
CASES += [
    ("substitute_byte", b"3 5\x1a 1 4", dialogue(0, 5, 5, 1.66667), 0, b""),
    ("substitute_byte_before_count", b"\x1a3 1 2 3", EMPTY, 0, b""),
    ("crlf_and_lone_carriage_return", b"3\r\n5\r6\r\n7\r\n", dialogue(5, 7, 18, 6), 0, b""),
]


def for_platform(expected: bytes) -> bytes:
    expected = expected.replace(b"-nan", PLATFORM_NAN)
    return expected.replace(b"\n", b"\r\n") if WINDOWS else expected


def without_emulator_warnings(stderr: bytes) -> bytes:
    """Standard error less the lines an emulator writes of its own (qemu
    warns of processor features a model asks for that it cannot emulate)."""
    if not EMULATOR:
        return stderr
    return re.sub(rb"(?m)^qemu-[\w]+: warning: [^\n]*\n", b"", stderr)


def command(*arguments: str) -> list[str]:
    return EMULATOR + [PROGRAM, *arguments]


def run_with_files(stdin: bytes, arguments=(), **popen_options):
    """Runs the program with files on all three standard streams."""
    with tempfile.TemporaryFile() as fin, tempfile.TemporaryFile() as fout, \
            tempfile.TemporaryFile() as ferr:
        fin.write(stdin)
        fin.seek(0)
        status = subprocess.run(command(*arguments), stdin=fin, stdout=fout, stderr=ferr,
                                timeout=TIMEOUT, **popen_options).returncode
        fout.seek(0)
        ferr.seek(0)
        return status, fout.read(), without_emulator_warnings(ferr.read())


def read_output(fd: int, seconds: float, until: bytes | None = None, view=lambda raw: raw) -> bytes:
    """Reads from fd until `until` has arrived (as `view` shows the bytes),
    or to the end of the output when it is None, failing after `seconds`."""
    received = b""
    deadline = time.monotonic() + seconds
    while until is None or not view(received).endswith(until):
        remaining = deadline - time.monotonic()
        if remaining <= 0 or not select.select([fd], [], [], remaining)[0]:
            raise AssertionError(f"timed out waiting for {until or 'the end'!r}; got {received!r}")
        try:
            chunk = os.read(fd, 4096)
        except OSError:  # a pseudo-terminal whose other side has gone
            chunk = b""
        if not chunk:
            if until is None:
                return received
            raise AssertionError(f"output ended before {until!r}; got {received!r}")
        received += chunk
    return received


def bytes_waiting(fd: int) -> int:
    """How many bytes a read of fd would find: in a pipe, or in a terminal's
    input that the line discipline has passed on."""
    return struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0" * 4))[0]


def wait_until(condition, what: str, seconds: float = TIMEOUT):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting until {what}")
        time.sleep(0.01)


def sleeps(pid: int) -> bool:
    """Whether the process waits, interruptibly, as in a read of an empty
    terminal (Linux's process state S)."""
    with open(f"/proc/{pid}/stat") as status:
        return status.read().rpartition(")")[2].split()[0] == "S"


# Memory the allocator hands back dirty: glibc fills what malloc returns with
# the complement of MALLOC_PERTURB_'s byte, AddressSanitizer with its
# malloc_fill_byte (for the first 4 KiB only, unless told more).
DIRTY_MEMORY = {
    "MALLOC_PERTURB_": "165",
    "ASAN_OPTIONS": ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "max_malloc_fill_size=1073741824"])),
}

# Numbers the input never supplies read 0, in storage from the heap and in
# storage the allocator maps, before and after the first stretch faulted in.
# The extraction that meets the end of the input stores nothing, so its
# number is whatever the storage holds; the numbers after it the reports
# count as 0 themselves, and a field that fails stores its 0.
# name, standard input, standard output. No count is huge: glibc clears a
# calloc'ed block of mapped memory itself when perturbing, page by page.
UNSUPPLIED_NUMBERS = [
    ("no_number_at_all", b"5\n", ZEROS),
    ("input_ends_early", b"3 1 2", dialogue(0, 2, 3, 1)),
    ("input_ends_in_white_space", b"4 -9 \n\t ", dialogue(-9, 0, -9, -2.25)),
    ("mapped_storage", b"100000\n1 2", dialogue(0, 2, 3, "3e-05")),
    ("past_the_first_stretch", b"600000\n" + b"-7 " * 300000, dialogue(-7, 0, -2100000, -3.5)),
]


class Dialogue(unittest.TestCase):
    def test_table(self):
        for name, stdin, expected, status, expected_stderr in CASES:
            with self.subTest(name):
                # As one tuple, so that a failure shows all three.
                self.assertEqual(run_with_files(stdin),
                                 (status, for_platform(expected), for_platform(expected_stderr)))

    @unittest.skipIf(WINDOWS, "the Windows C runtime's allocator takes no setting for dirty memory")
    def test_unsupplied_numbers_are_zero_in_dirty_memory(self):
        for name, stdin, expected in UNSUPPLIED_NUMBERS:
            with self.subTest(name):
                status, stdout, stderr = run_with_files(stdin, env=os.environ | DIRTY_MEMORY)
                self.assertEqual(stdout, expected)
                self.assertEqual(status, 0)
                self.assertEqual(stderr, b"")

    def test_negative_count_message_names_the_count(self):
        _, _, stderr = run_with_files(b"-5\n")
        self.assertIn(b"-5", stderr)

    def test_command_line_is_ignored(self):
        plain = run_with_files(b"2 1 2\n")
        self.assertEqual(run_with_files(b"2 1 2\n", ["--help", "-n", "5"]), plain)


class LeftoverInput(unittest.TestCase):
    """A seekable input is left just after the last character an extraction
    consumed, for the next reader of the same file."""

    def leftover(self, stdin: bytes) -> bytes:
        with tempfile.TemporaryFile() as fin:
            fin.write(stdin)
            fin.seek(0)
            subprocess.run(command(), stdin=fin, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=TIMEOUT)
            return fin.read()

    def test_table(self):
        values = [str(n).encode() for n in range(-100000, 100000, 3)]  # several reads long
        cases = [
            ("after_the_last_number", b"2 5 6 tail\nmore\n", b" tail\nmore\n"),
            ("after_the_count_of_zero", b"0 9 9\n", b" 9 9\n"),
            ("at_a_field_that_failed", b"3 5 x y", b"x y"),
            ("after_a_lone_sign", b"2 1 -x", b"x"),
            ("after_digits_past_the_range", b"2 1 99999999999999x", b"x"),
            ("at_the_end", b"2 5 6", b""),
            ("after_a_negative_count", b"-5 1 2", b" 1 2"),
            ("far_beyond_one_read", b"60000 " + b" ".join(values), b" " + b" ".join(values[60000:])),
        ]
        for name, stdin, rest in cases:
            with self.subTest(name):
                self.assertEqual(self.leftover(stdin), rest)

    def leftover_after_the_reader_of_output_goes(self, stdin: bytes) -> tuple[int, bytes]:
        """Runs the program with its output to a pipe that only the first
        prompt fits in, and closes the pipe's reading end once that prompt is
        in: the program's next write ends it by SIGPIPE. Returns its status
        and what it left of the input."""
        read_end, write_end = os.pipe()
        fcntl.fcntl(write_end, fcntl.F_SETPIPE_SZ, 1)  # the smallest a pipe is: a page
        capacity = fcntl.fcntl(write_end, fcntl.F_GETPIPE_SZ)
        os.write(write_end, b"." * (capacity - len(FIRST_PROMPT)))
        with tempfile.TemporaryFile() as fin:
            fin.write(stdin)
            fin.seek(0)
            process = subprocess.Popen(command(), stdin=fin, stdout=write_end, stderr=subprocess.DEVNULL,
                                       restore_signals=True)
            os.close(write_end)
            try:
                wait_until(lambda: bytes_waiting(read_end) == capacity, "the first prompt is written")
            finally:
                os.close(read_end)
            status = process.wait(timeout=TIMEOUT)
            return status, fin.read()

    @unittest.skipIf(WINDOWS, "a reader that has gone ends a POSIX process by SIGPIPE")
    def test_handed_back_before_writing_the_reports(self):
        # The input goes on after the numbers: a read at its end would flush
        # the second prompt and end the process while it still reads.
        cases = [
            ("after_the_last_number", b"2 5 6 tail\nmore\n", b" tail\nmore\n"),
            ("at_a_field_that_failed", b"3 5 x y", b"x y"),
            ("after_the_count_of_zero", b"0 9 9\n", b" 9 9\n"),
        ]
        for name, stdin, rest in cases:
            with self.subTest(name):
                status, leftover = self.leftover_after_the_reader_of_output_goes(stdin)
                self.assertEqual(status, -signal.SIGPIPE)
                self.assertEqual(leftover, rest)

    @unittest.skipIf(WINDOWS, "uses a POSIX shell")
    def test_the_next_command_reads_the_rest(self):
        with tempfile.NamedTemporaryFile() as fin:
            fin.write(b"2\n5 6\nthe rest\n")
            fin.flush()
            result = subprocess.run(["sh", "-c", '{ "$@" >/dev/null; cat; } < "$0"', fin.name, *command()],
                                    capture_output=True, timeout=TIMEOUT)
        self.assertEqual(result.stdout, b"\nthe rest\n")


@unittest.skipIf(WINDOWS, "pipe sizes and non-blocking descriptors are a Linux matter")
class Pipes(unittest.TestCase):
    def numbers(self, count: int) -> bytes:
        values = [str((n * 2654435761) % 4294967296 - 2147483648).encode() for n in range(count)]
        return str(count).encode() + b"\n" + b" ".join(values) + b"\n"

    def test_a_pipe_is_enlarged_and_gives_the_results_of_a_file(self):
        stdin = self.numbers(300000)  # a few megabytes: many reads of the pipe
        _, from_file, _ = run_with_files(stdin)
        with open("/proc/sys/fs/pipe-max-size") as limit:
            enlarged = min(1 << 20, int(limit.read()))
        read_end, write_end = os.pipe()
        with tempfile.TemporaryFile() as fout:
            process = subprocess.Popen(command(), stdin=read_end, stdout=fout)
            os.close(read_end)
            with open(write_end, "wb") as pipe:
                # The program enlarges the pipe as it starts, before it reads.
                deadline = time.monotonic() + TIMEOUT
                while fcntl.fcntl(write_end, fcntl.F_GETPIPE_SZ) != enlarged and time.monotonic() < deadline:
                    time.sleep(0.01)
                self.assertEqual(fcntl.fcntl(write_end, fcntl.F_GETPIPE_SZ), enlarged)
                pipe.write(stdin)
            self.assertEqual(process.wait(timeout=TIMEOUT), 0)
            fout.seek(0)
            self.assertEqual(fout.read(), from_file)

    def test_non_blocking_input_is_waited_for(self):
        read_end, write_end = os.pipe()
        os.set_blocking(read_end, False)
        with tempfile.TemporaryFile() as fout, tempfile.TemporaryFile() as ferr:
            process = subprocess.Popen(command(), stdin=read_end, stdout=fout, stderr=ferr)
            os.close(read_end)
            for piece in (b"4\n", b"3 -1", b" 10 ", b"8\n"):
                time.sleep(0.15)
                os.write(write_end, piece)
            os.close(write_end)
            self.assertEqual(process.wait(timeout=TIMEOUT), 0)
            fout.seek(0)
            ferr.seek(0)
            self.assertEqual(fout.read(), dialogue(-1, 10, 20, 5))
            self.assertEqual(without_emulator_warnings(ferr.read()), b"")


def console_text(raw: bytes) -> bytes:
    """What a Windows console under Wine shows, as plain text: Wine draws
    the screen with escape sequences (a space as a cursor step, the cursor
    hidden and shown around each character) and ends lines with CR CR LF."""
    text = re.sub(rb"\x1b\[(\d*)C", lambda step: b" " * int(step.group(1) or 1), raw)
    return re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", text).replace(b"\r", b"")


class PromptsBeforeWaiting(unittest.TestCase):
    """Each answer is written only once its prompt has been read back, so a
    prompt left in a buffer makes the test time out instead of hanging."""

    def converse(self, program_in: int, program_out: int, line_end: bytes, enter: bytes = b"\n",
                 view=lambda raw: raw, seconds: float = 10) -> bytes:
        transcript = read_output(program_out, seconds, FIRST_PROMPT.replace(b"\n", line_end), view)
        os.write(program_in, b"3" + enter)
        transcript += read_output(program_out, seconds, SECOND_PROMPT.replace(b"\n", line_end), view)
        os.write(program_in, b"5 1 4" + enter)
        return transcript + read_output(program_out, seconds, b"Average: 3.33333" + line_end, view)

    def test_on_pipes(self):
        process = subprocess.Popen(command(), stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        try:
            transcript = self.converse(process.stdin.fileno(), process.stdout.fileno(),
                                       for_platform(b"\n"))
            self.assertEqual(process.wait(timeout=10), 0)
            if not WINDOWS:  # Wine's helpers may hold the pipe open past the program's end
                transcript += read_output(process.stdout.fileno(), 10)
        finally:
            process.kill()
            process.wait()
            process.stdin.close()
            process.stdout.close()
        self.assertEqual(transcript, for_platform(dialogue(1, 5, 10, 3.33333)))

    @unittest.skipUnless(WINDOWS, "a Windows console")
    def test_on_a_console(self):
        # Wine gives a Windows program on a pseudo-terminal a console of its
        # own, which echoes what is typed; Enter sends a carriage return. The
        # terminal is put in the raw mode Wine sets, so that no answer meets
        # the terminal's own line editing before Wine has switched it.
        controller, terminal = os.openpty()
        tty.setraw(terminal)
        process = subprocess.Popen(command(), stdin=terminal, stdout=terminal, stderr=terminal)
        os.close(terminal)
        try:
            transcript = self.converse(controller, controller, b"\n", enter=b"\r", view=console_text,
                                       seconds=60)
            self.assertEqual(process.wait(timeout=30), 0)
        finally:
            process.kill()
            process.wait()
            os.close(controller)
        typed = FIRST_PROMPT + b"3\n" + SECOND_PROMPT + b"5 1 4\n"
        self.assertEqual(console_text(transcript), typed + report_lines(1, 5, 10, 3.33333))

    @unittest.skipIf(WINDOWS, "the Windows console has a test of its own")
    def test_on_a_terminal(self):
        controller, terminal = os.openpty()
        attributes = termios.tcgetattr(terminal)
        attributes[3] &= ~termios.ECHO  # keep the transcript to what the program writes
        termios.tcsetattr(terminal, termios.TCSANOW, attributes)
        process = subprocess.Popen(command(), stdin=terminal, stdout=terminal, stderr=terminal)
        os.close(terminal)
        try:
            transcript = self.converse(controller, controller, b"\r\n")
            self.assertEqual(process.wait(timeout=10), 0)
            transcript += read_output(controller, 10)
        finally:
            process.kill()
            process.wait()
            os.close(controller)
        # The terminal turns each line feed into carriage return and line feed.
        self.assertEqual(transcript, dialogue(1, 5, 10, 3.33333).replace(b"\n", b"\r\n"))


class FailurePaths(unittest.TestCase):
    def test_full_disk_is_a_write_error(self):
        with open("/dev/full", "wb") as full, tempfile.TemporaryFile() as ferr:
            status = subprocess.run(command(), input=b"2 1 2\n", stdout=full, stderr=ferr,
                                    timeout=TIMEOUT).returncode
            ferr.seek(0)
            self.assertEqual(without_emulator_warnings(ferr.read()), for_platform(b"intstats: write error: No space left on device\n"))
        self.assertEqual(status, 1)

    def test_closed_standard_output_is_a_write_error(self):
        status, _, stderr = run_with_files(b"2 1 2\n", preexec_fn=lambda: os.close(1))
        self.assertEqual(stderr, for_platform(b"intstats: write error: Bad file descriptor\n"))
        self.assertEqual(status, 1)

    @unittest.skipIf(WINDOWS, "signals are a POSIX matter")
    def test_closed_pipe_ends_the_process_by_signal(self):
        read_end, write_end = os.pipe()
        os.close(read_end)
        with tempfile.TemporaryFile() as fin:
            fin.write(b"2 1 2\n")
            fin.seek(0)
            # Restore the default disposition Python gives its children.
            status = subprocess.run(command(), stdin=fin, stdout=write_end, stderr=subprocess.DEVNULL,
                                    timeout=TIMEOUT, restore_signals=True).returncode
        os.close(write_end)
        self.assertEqual(status, -signal.SIGPIPE)

    @unittest.skipIf(WINDOWS, "a directory as standard input is a POSIX matter")
    def test_unreadable_input_is_a_read_error(self):
        directory = os.open(tempfile.gettempdir(), os.O_RDONLY | os.O_DIRECTORY)
        with tempfile.TemporaryFile() as fout, tempfile.TemporaryFile() as ferr:
            status = subprocess.run(command(), stdin=directory, stdout=fout, stderr=ferr,
                                    timeout=TIMEOUT).returncode
            os.close(directory)
            fout.seek(0)
            ferr.seek(0)
            self.assertEqual(fout.read(), FIRST_PROMPT)
            self.assertEqual(without_emulator_warnings(ferr.read()), b"intstats: read error: Is a directory\n")
        self.assertEqual(status, 1)

    @unittest.skipIf(WINDOWS, "closes a descriptor in the child")
    def test_closed_standard_input_is_a_read_error(self):
        status, stdout, stderr = run_with_files(b"", preexec_fn=lambda: os.close(0))
        self.assertEqual(stdout, FIRST_PROMPT)
        self.assertEqual(stderr, b"intstats: read error: Bad file descriptor\n")
        self.assertEqual(status, 1)

    @unittest.skipIf(WINDOWS, "a pseudo-terminal that hangs up is a POSIX matter")
    def test_terminal_hanging_up_while_numbers_are_awaited_is_a_read_error(self):
        # What is typed before the hang-up: whole lines, which is what a
        # terminal passes on.
        cases = [
            ("before_any_number", b"3\n"),
            ("after_some_numbers", b"3\n5 1\n"),
        ]
        for name, typed in cases:
            with self.subTest(name):
                status, stdout, stderr = self.hang_up_while_waiting(typed)
                self.assertEqual(stdout, FIRST_PROMPT + SECOND_PROMPT)
                self.assertEqual(stderr, b"intstats: read error: Input/output error\n")
                self.assertEqual(status, 1)

    def hang_up_while_waiting(self, typed: bytes) -> tuple[int, bytes, bytes]:
        """Types on the program's terminal, and hangs the terminal up once the
        program has taken all that was typed and waits in a read: that read
        fails. A read begun after the hang-up would find the end of the input
        instead, so the wait is made sure of first."""
        controller, terminal = os.openpty()
        process = subprocess.Popen(command(), stdin=terminal, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            os.write(controller, typed)
            stdout = read_output(process.stdout.fileno(), TIMEOUT, SECOND_PROMPT)
            read_output(controller, TIMEOUT, typed.replace(b"\n", b"\r\n"))  # the echo: all passed on
            wait_until(lambda: bytes_waiting(terminal) == 0 and sleeps(process.pid),
                       "the program has read all that was typed and waits for more")
            os.close(controller)
            controller = -1
            stdout += read_output(process.stdout.fileno(), TIMEOUT)
            status = process.wait(timeout=TIMEOUT)
            stderr = without_emulator_warnings(process.stderr.read())
        finally:
            if controller >= 0:
                os.close(controller)
            os.close(terminal)
            process.kill()
            process.wait()
            process.stdout.close()
            process.stderr.close()
        return status, stdout, stderr

    @unittest.skipIf(SANITIZED, "AddressSanitizer reserves more address space than the limit allows")
    @unittest.skipIf(EMULATOR and not WINDOWS, "the emulator's own address space counts against the limit")
    @unittest.skipIf(WINDOWS, "address-space limits are set with setrlimit")
    def test_storage_beyond_a_memory_limit_is_refused(self):
        limit = 512 << 20

        def limit_address_space():
            resource.setrlimit(resource.RLIMIT_AS, (limit, limit))

        status, stdout, stderr = run_with_files(b"1000000000\n1 2 3\n", preexec_fn=limit_address_space)
        self.assertEqual(stdout, FIRST_PROMPT)
        self.assertRegex(stderr, rb"^intstats: cannot obtain storage for 1000000000 numbers: [^\n]+\n$")
        self.assertEqual(status, 1)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v", *UNITTEST_ARGUMENTS])

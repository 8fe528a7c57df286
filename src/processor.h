// What the processor and its operating system can run, for the parts of the
// program built for more than one instruction set.
//
// On Linux the C library has asked the processor already, as it started the
// program, and answers from its own table: every `cpuid` instruction traps
// to the hypervisor on a virtual machine, and asking again, as the
// compiler's own check does at start-up, took a run on 1,000 numbers from
// 0.76 ms to 0.87 ms at best of 400 on an Intel Xeon virtual machine.
#pragma once

namespace processor {

// Named as Linux names them in /proc/cpuinfo.
enum class Feature { sse4_1, avx2, bmi1, bmi2, avx512f, avx512bw, avx512vl, avx512vbmi, avx512_vbmi2 };

// Whether the processor has the feature and the operating system saves the
// registers it needs. False for every feature off x86-64.
bool has(Feature feature);

}  // namespace processor

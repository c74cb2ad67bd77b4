#pragma once
// The platform's own stop after a failed unguarded operation: one plain line
// "Runtime error NNN at XXXX:YYYY." on standard output and the code as exit
// status. XXXX:YYYY names the failing check's place in the program: a hash of
// its source location, stable for a given build.

#include <cstdint>
#include "platform/program_exit.h"

namespace cellshow {

class FileLayer;

// The platform's code for memory that cannot be had.
inline constexpr uint8_t kHeapOverflowCode = 203;

// The text of the fatal-error line, CR LF included. Made without asking for
// memory: it is also the stop when memory has run out.
StopLine FatalStopLine(uint8_t code, uint32_t place);

// Place of a check (its file and line), as the 32 bits shown in the
// fatal-error line. The defaults below take the caller's place.
uint32_t CheckPlace(const char* file, int line);

[[noreturn]] void FatalStop(uint8_t code, const char* file = __builtin_FILE(),
                            int line = __builtin_LINE());

// The check that follows every unguarded file operation: takes the I/O result
// and stops with its low 8 bits when they are not zero.
void CheckUnguarded(FileLayer& files, const char* file = __builtin_FILE(),
                    int line = __builtin_LINE());

}  // namespace cellshow

#pragma once
// The platform's own stop after a failed unguarded operation: one plain line
// "Runtime error NNN at XXXX:YYYY." on standard output and the code as exit
// status. XXXX:YYYY names the failing check's place in the program: a hash of
// its source location, stable for a given build.

#include <cstdint>
#include <source_location>
#include <string>

namespace cellshow {

class FileLayer;

// The text of the fatal-error line, CR LF included.
std::string FatalStopLine(uint8_t code, uint32_t place);

// Place of a check, as the 32 bits shown in the fatal-error line.
uint32_t CheckPlace(const std::source_location& where);

[[noreturn]] void FatalStop(uint8_t code,
                            std::source_location where = std::source_location::current());

// The check that follows every unguarded file operation: takes the I/O result
// and stops with its low 8 bits when they are not zero.
void CheckUnguarded(FileLayer& files,
                    std::source_location where = std::source_location::current());

}  // namespace cellshow

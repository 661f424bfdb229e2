#pragma once
// The exit statuses of the program, all in one place:
//
//     0  the run or the batch mode did its work
//     1  kExitTrouble: the asked-for work could not be done
//     2  kExitUsage: a bad command line, or a directory that cannot be read
//    70  kExitInternal: an exception the program did not expect
//   129  kExitStatusHangup: the terminal went away (128 + SIGHUP)
//   130  kExitStatusBreak: Ctrl-C, as a shell reports SIGINT
//   141  kExitStatusBrokenPipe: the reader of standard output went away, as a
//        shell reports SIGPIPE (the export ends quietly)
//
// A run ended by a runtime error exits with the error's code instead (see
// platform/runtime_error.h): 100 for a read past a worksheet's end, 203 when
// memory runs out, a DOS error code from 2 to 32 when a worksheet cannot be
// opened (see worksheet/dos_error_codes.h). Those codes are the report's, so
// 2 can mean either a usage error or a file not found: the message says which.

#include <csignal>

namespace kaldrex {

inline constexpr int kExitTrouble = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitInternal = 70;
inline constexpr int kExitStatusHangup = 128 + SIGHUP;
inline constexpr int kExitStatusBreak = 130;
inline constexpr int kExitStatusBrokenPipe = 128 + SIGPIPE;

}  // namespace kaldrex

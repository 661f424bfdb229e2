#pragma once
// The DOS error code reported when a worksheet cannot be opened, from the
// operating system's reason:
//
//   2  file not found        ENOENT
//   3  path not found        ENOTDIR, ENAMETOOLONG, ELOOP
//   4  too many open files   EMFILE, ENFILE
//   5  access denied         EACCES, EPERM, EISDIR, EROFS, ETXTBSY
//   8  insufficient memory   ENOMEM
//  30  read fault            EIO
//  32  sharing violation     EBUSY, EAGAIN / EWOULDBLOCK
//  31  general failure       anything else
//
// The code is also the exit status of the run, so every cause maps to a code
// from 1 to 255; none maps to 100, which is kept for a failed read.

#include <system_error>

namespace kaldrex {

inline constexpr int kDosFileNotFound = 2;
inline constexpr int kDosPathNotFound = 3;
inline constexpr int kDosTooManyOpenFiles = 4;
inline constexpr int kDosAccessDenied = 5;
inline constexpr int kDosInsufficientMemory = 8;
inline constexpr int kDosReadFault = 30;
inline constexpr int kDosGeneralFailure = 31;
inline constexpr int kDosSharingViolation = 32;

int DosErrorCode(const std::error_code& error);

}  // namespace kaldrex

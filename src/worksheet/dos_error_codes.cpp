/*
 * Goes down a table of portable error conditions and returns the DOS code beside the first one
 * that matches, or the general failure code when none does.
 */
#include "worksheet/dos_error_codes.h"

#include <array>
#include <utility>

namespace kaldrex {

int DosErrorCode(const std::error_code& error) {
  static constexpr std::array<std::pair<std::errc, int>, 16> kTable{{
      {std::errc::no_such_file_or_directory, kDosFileNotFound},
      {std::errc::not_a_directory, kDosPathNotFound},
      {std::errc::filename_too_long, kDosPathNotFound},
      {std::errc::too_many_symbolic_link_levels, kDosPathNotFound},
      {std::errc::too_many_files_open, kDosTooManyOpenFiles},
      {std::errc::too_many_files_open_in_system, kDosTooManyOpenFiles},
      {std::errc::permission_denied, kDosAccessDenied},
      {std::errc::operation_not_permitted, kDosAccessDenied},
      {std::errc::is_a_directory, kDosAccessDenied},
      {std::errc::read_only_file_system, kDosAccessDenied},
      {std::errc::text_file_busy, kDosAccessDenied},
      {std::errc::not_enough_memory, kDosInsufficientMemory},
      {std::errc::io_error, kDosReadFault},
      {std::errc::device_or_resource_busy, kDosSharingViolation},
      {std::errc::resource_unavailable_try_again, kDosSharingViolation},
      {std::errc::operation_would_block, kDosSharingViolation},
  }};
  for (const auto& [condition, code] : kTable) {
    // This comparison tests equivalence, not equal numbers, so a system category errno matches its
    // portable condition.
    if (error == condition) return code;
  }
  // A clear error matches no row either and gives 31, so the result alone never tells a caller
  // that nothing failed.
  return kDosGeneralFailure;
}

}  // namespace kaldrex

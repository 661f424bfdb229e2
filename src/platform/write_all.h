#pragma once
// Writing a whole buffer to a file descriptor, going on after short writes and
// interrupted calls.

#include <string_view>
#include <system_error>

namespace kaldrex {

// Clear when every byte was written, else the error of the write that failed.
[[nodiscard]] std::error_code WriteAll(int fd, std::string_view bytes);

// The same for a pipe whose reader may have gone: that gives EPIPE here
// instead of ending the program with SIGPIPE.
[[nodiscard]] std::error_code WriteWithoutSigpipe(int fd, std::string_view bytes);

}  // namespace kaldrex

#pragma once
// Writing a whole buffer to a file descriptor, going on after short writes and
// interrupted calls.

#include <string_view>

namespace kaldrex {

// 0 when every byte was written, else the errno of the write that failed.
int WriteAll(int fd, std::string_view bytes);

}  // namespace kaldrex

#pragma once
// A worksheet's description from the stored text of its first label, as
// UTF-8: the first kDescriptionLength characters of the text read in the
// format's character set, each as the screen shows it (a control code as its
// PC glyph, but a carriage return, line feed or Ctrl-Z as a blank, as the list
// file has them), trailing blanks trimmed.
//
// For the DOS formats this is the CP437 description of the catalogue glyph by
// glyph, so Utf8ToCp437 (text/utf8_cp437.h) gives back the catalogue's bytes,
// but for the trailing blanks; a character CP437 lacks becomes '?' there.

#include <cstdint>
#include <string>
#include <string_view>

#include "worksheet/record_rules.h"

namespace kaldrex {

// lmbcs_group: the file's default LMBCS group, for kLmbcs text.
std::string LabelDescription(std::string_view text, LabelCharacters characters, std::uint8_t lmbcs_group);

}  // namespace kaldrex

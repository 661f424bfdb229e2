#pragma once
// Catalogue names for the files of one directory. The catalogue keeps names in
// the upper-case 8.3 form (a stem of 1-8 characters, a dot, an extension of up
// to 3) while the files on disk keep their case and may have any name.
//
// Rules, applied to the set of names of one directory at once:
// - The plain name is the real name with a-z upper-cased. It is used when the
//   real name fits 8.3: one dot at most, a stem of 1-8 characters and an
//   extension of 0-3, every character a letter, a digit or one of
//   ! # $ % & ' ( ) - @ ^ _ ` { } ~ . Blanks, a second dot, a trailing dot,
//   " * + , / : ; < = > ? [ \ ] |, control bytes, DEL and every byte above
//   0x7F (on this system such bytes are parts of multi-byte characters, not
//   single characters) do not fit.
// - Names that differ only in letter case share one plain name; it goes to the
//   real name that is already upper case, or when none is, to the byte-wise
//   smallest real name. The others are given aliases.
// - An alias is the start of the cleaned stem (upper-cased, blanks and dots
//   dropped, other characters that do not fit replaced by '_'), a '~', and the
//   last hex digits of a 64-bit FNV-1a hash of the real name, followed by the
//   cleaned extension (at most 3 characters): QUART~7C.WK1. It first takes 2
//   hex digits and 5 letters; when that alias is some file's plain name or
//   another file's alias at the same length, every file wanting it takes one
//   more digit and one letter fewer instead, up to 7 digits and no letters.
//   Beyond that (not met in practice) the names left, in byte-wise order, take
//   the next free 7-digit value after their own.
// So an alias depends only on the real name and the names it collides with,
// never on the order of the directory listing, and stays the same from one
// update to the next unless a colliding name comes or goes.

#include <string>
#include <string_view>
#include <vector>

#include "catalogue/worksheet_entry.h"

namespace kaldrex {

// The real name with a-z upper-cased.
std::string UpperCaseName(std::string_view name);

// True when the real name is an 8.3 name once upper-cased.
bool FitsShortName(std::string_view real_name);

// The catalogue names for the distinct real names of one directory, in the
// order given; all different from one another.
std::vector<std::string> AssignShortNames(const std::vector<std::string>& real_names);

// The same for a table of entries, in place: each entry's Name from its
// RealName, with no tables of names on the side.
void AssignShortNames(std::vector<WorksheetEntry>& table);

}  // namespace kaldrex

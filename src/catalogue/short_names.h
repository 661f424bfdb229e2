#pragma once
// Catalogue names for the files of one directory. The catalogue keeps names in
// the upper-case 8.3 form (a stem of 1-8 characters, a dot, an extension of up
// to 3) while the files on disk keep their case and may have any name.
//
// Rules, applied to the set of names of one directory at once:
// - A file keeps the catalogue name it had at the last update (previous, as
//   the names file beside the list file tells it; see name_map.h), so adding,
//   removing or renaming other files never renames it. Only a name that could
//   be a catalogue name counts; should two files be given one name, the
//   byte-wise smaller real name keeps it.
// - Every other file gets a name as follows, avoiding the names kept.
// - The plain name is the real name with a-z upper-cased. It is used when the
//   real name fits 8.3: one dot at most, a stem of 1-8 characters and an
//   extension of 0-3, every character a letter, a digit or one of
//   ! # $ % & ' ( ) - @ ^ _ ` { } ~ . Blanks, a second dot, a trailing dot,
//   " * + , / : ; < = > ? [ \ ] |, control bytes, DEL and every character
//   beyond ASCII do not fit.
// - Names that differ only in letter case share one plain name; it goes to the
//   real name that is already upper case, or when none is, to the byte-wise
//   smallest real name. The others are given aliases. A plain name that a file
//   keeps goes to none of them.
// - An alias is the start of the cleaned stem (the real name taken from UTF-8
//   to CP437 so that each character is one, upper-cased, blanks and dots
//   dropped, other characters that do not fit replaced by '_'), a '~', and the
//   last hex digits of a 64-bit FNV-1a hash of the real name, followed by the
//   cleaned extension (at most 3 characters): QUART~7C.WK1. It first takes 2
//   hex digits and 5 letters; when that alias is some file's plain name, a
//   kept name, or another new file's alias at the same length, every new file
//   wanting it takes one more digit and one letter fewer instead, up to 7
//   digits and no letters. Beyond that (not met in practice) the names left,
//   in byte-wise order, take the next free 7-digit value after their own.
// So no name depends on the order of the directory listing, and a name once
// given stays with its file for as long as the file keeps its real name.

#include <string>
#include <string_view>
#include <vector>

#include "catalogue/worksheet_entry.h"

namespace kaldrex {

// The real name with a-z upper-cased.
std::string UpperCaseName(std::string_view name);

// True when the real name is an 8.3 name once upper-cased.
bool FitsShortName(std::string_view real_name);

// True when stem can be the stem of a catalogue name: 1-8 characters that fit
// 8.3, none of them a-z.
bool IsCatalogueStem(std::string_view stem);

// The catalogue names for the distinct real names of a table of entries, in
// place: each entry's Name from its RealName, all different from one another.
// previous_stems, when not empty, holds for each entry the stem it was
// catalogued under at the last update (empty for a file that is new);
// NameKept is set where that is the name it gets. Up to threads threads
// share a large table; the names are the same for any number.
void AssignShortNames(std::vector<WorksheetEntry>& table, const std::vector<std::string_view>& previous_stems = {},
                      unsigned threads = 1);

}  // namespace kaldrex

#pragma once
// The record walk over a worksheet's bytes that finds its first label, as
// the catalogue makes it over every .WK1 file (record_walk.h with
// kCatalogueWalkRules; the other formats' rules are in record_rules.h).
//
// A worksheet is a sequence of records: opcode (16 bits), body length (16 bits),
// both low byte first, then the body. The walk stops at the end-of-file record
// or at the first label record whose prefix byte is one of kLabelPrefixes, and
// reads nothing beyond it; every other record is skipped by its length.
//
// Body lengths are taken as unsigned, 0 to 65535. A length of 0x8000 or more
// never occurs in a well-formed worksheet; reading it as a negative count would
// skip nothing and take the body's own bytes for the next record headers, so
// such a body is skipped in full like any other.

#include <cstdint>
#include <string>
#include <string_view>

#include "worksheet/byte_reader.h"

namespace kaldrex {

inline constexpr std::uint16_t kOpcodeEndOfFile = 1;
inline constexpr std::uint16_t kOpcodeLabel = 15;
// Bytes of a label body before its text: format, column (2), row (2), prefix.
inline constexpr std::uint16_t kLabelHeadLength = 6;
// Left, right, repeating, centred and non-printing labels.
inline constexpr std::string_view kLabelPrefixes = "'\"\\^|";
// A description holds at most this many characters of the label text.
inline constexpr std::size_t kDescriptionLength = 50;

// Walks from the reader's position and returns the text of the first counting
// label: leading blanks (0x20) dropped, every other byte up to the NUL kept
// unchanged, at most kDescriptionLength of them, though the reader still goes
// on to consume the NUL. Empty when the walk meets the end-of-file record first
// or the label has no text. Throws ByteReadFailure when the bytes run out.
std::string ReadFirstLabelText(ByteReader& reader);

}  // namespace kaldrex

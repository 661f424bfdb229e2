#pragma once
// The names file, ".List123.Names" beside the list file: which file on disk
// each catalogue name stands for, and which file on disk each line of the
// list file belongs to. The list file holds catalogue names only (8.3 stems,
// aliases among them); without this a file could not keep its alias when
// others come and go (see short_names.h), nor be told from a new file that
// happens to get the name of one that went.
//
// Format (version 2): the line "KALDREX names 2", a line feed, records, and
// the end marker, the byte 'E', last in the file; a file without it (cut
// short anywhere, even between two records) is known to be incomplete. A
// record is a kind byte, the catalogue stem, a NUL, the 16 characters of the
// date and size columns (63-78) of the stem's list line as written, the real
// name, and a NUL. No file name holds a NUL, and the columns have a fixed
// width, so the records read back unambiguously. Kinds:
//   'C'  current: a line of the list written with this file
//   'N'  current, but it vouches not for the line of the list on disk when
//        it was written that had these very columns and belonged to no
//        present file: the 16 hexadecimal digits of the hash of that line's
//        description columns (DescriptionHash) follow the columns, and the
//        record vouches for a line of its columns with any other description
//   'P'  previous: a line of the list that was on disk when this file was
//        written belonged to this file (the list that stays beside this file
//        should the update stop before the new list takes its place)
// The current records come first, then the previous ones; a file's previous
// record is left out when its current record says the same. Where a file
// has several records of one generation, the first counts.
//
// Vouching: a list line (stem, date and size columns) belongs to the file
// whose current record ('C') or previous record says just that, whatever
// that file's stem is now. Two different files said to own one line own it
// neither; a line no record describes belongs to no file known, and a file
// with records but no line is "in doubt": its description is read afresh.
// A hand-edited description changes none of the columns, so never puts a
// line in doubt. A file that has no record at all is new (or, in a file cut
// short, goes by name as without a names file).
//
// Why 'N': the records of files gone are not written, so a line of the old
// list that belonged to a file gone (or to no file) has no record. Should a
// present file's new line have just its stem and columns, the old list
// staying would give that line to it; its current record says 'N' instead,
// with the hash that tells the old line's description from the new line's.
// (A new line whose description is the old one's is read afresh: its
// worksheet gives it again; a hand edit of it tells it apart.)
// Where another present file owned that old line, its previous record and
// this file's current one disagree, and the line is no one's either way.
//
// Version 1 ("KALDREX names 1", a line feed, then stem NUL real name NUL per
// file) is still read: its stems are kept, and a line goes to the file that
// kept its name (see carry_over.h). It has no end marker, but it was never
// written without a record, nor with an empty name, nor with bytes after
// the last record, so a file like that is known to be cut short.
//
// A record with an empty stem or real name is never written either: the
// records of a file end before one.
//
// The names file is written just before the list file, each replaced
// atomically; whether the update then stops between the two or not, the
// list on disk is one of the two its generations describe.

#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "catalogue/worksheet_entry.h"
#include "platform/file_service.h"

namespace kaldrex {

inline constexpr std::string_view kNameMapFileName = ".List123.Names";

// The file for entries whose Name is the stem (extensions stripped) and whose
// RealName is set: a current record for each ('N' where LineShared), then a
// previous one for each whose TakenLine is another line than its new one.
// The records go in order, when given (the positions of entries, each once;
// see SortedOrder), or else in the entries' order. A long table is formatted
// on up to threads threads; the bytes are the same whatever the count.
std::string FormatNameMap(const std::vector<WorksheetEntry>& entries, std::span<const std::uint32_t> order = {},
                          unsigned threads = 1);

// How the names file's bytes read.
enum class NameMapKind {
  kNone,      // no names file, or bytes that are none: lines go by name
  kVersion1,  // the first format: kept names only
  kVersion2,  // records that vouch for lines
};

// Where a record begins: the offset of its stem in the file's bytes.
inline constexpr std::uint64_t kNoRecord = std::numeric_limits<std::uint64_t>::max();

struct EntryNameRecords {
  std::uint64_t Current = kNoRecord;   // its first current record ('C' or 'N'; any of version 1)
  std::uint64_t Previous = kNoRecord;  // its first previous record
  bool Any() const { return Current != kNoRecord || Previous != kNoRecord; }
};

struct NameLookup {
  NameMapKind Kind = NameMapKind::kNone;
  // The file is known to be whole: version 2 with its end marker, or version
  // 1 ending on a record boundary, its records all as the program writes
  // them (one at least). Without that, the files it has no record of go by
  // name, as without a names file.
  bool Whole = false;
  std::vector<EntryNameRecords> Records;  // one per scanned entry
  std::error_code Error;                  // the lookup found no memory: no Records, as without a names file
};

// The records of names file bytes for each entry of scan, by RealName; in
// fixed memory per entry whatever the file holds. Bytes that are no names
// file give kNone. A long file is looked up on up to threads threads, with
// the same result.
[[nodiscard]] NameLookup LookUpNames(std::string_view bytes, const std::vector<WorksheetEntry>& scan,
                                     unsigned threads = 1);

// One whole record of a names file, as ForEachNameRecord meets it.
struct NameRecord {
  bool Previous = false;   // version 2 'P'
  std::uint64_t Stem = 0;  // offset of its stem, as RecordStem and RecordKey take it
  std::string_view RealName;
};

// The kind of names file bytes are.
NameMapKind NameMapKindOf(std::string_view bytes);

// The kind of names file bytes are, and take(record) for each of its whole
// records in file order (none for kNone).
NameMapKind ForEachNameRecord(std::string_view bytes, const std::function<void(const NameRecord&)>& take);

// The parts of the record at offset (as LookUpNames gives it) of bytes.
std::string_view RecordStem(std::string_view bytes, std::uint64_t offset);
// Version 2: the line key the record describes (see LineKey), and whether it
// vouches for that line.
std::string_view RecordKey(std::string_view bytes, std::uint64_t offset);
bool RecordVouches(std::string_view bytes, std::uint64_t offset);
// Whether the record vouches for list line (of its key): always, but for an
// 'N' record and the description it holds the hash of.
bool RecordVouchesFor(std::string_view bytes, std::uint64_t offset, std::string_view line);
// The hash of a list line's description columns, blank-filled to their width.
std::uint64_t DescriptionHash(std::string_view line);

// For each entry of the lookup, the stem of its current record (a view into
// bytes), or empty: the stems the files keep. Up to threads threads share a
// large lookup.
std::vector<std::string_view> CurrentStems(std::string_view bytes, const NameLookup& lookup, unsigned threads = 1);

// The key of a list line as read, and of the line the entry will have
// under stem.
LineKey KeyOfLine(std::string_view line);
LineKey KeyOfEntry(std::string_view stem, const WorksheetEntry& entry);

struct NameMapRead {
  std::string Bytes;      // the file, when it is a names file; empty otherwise
  std::error_code Error;  // it cannot be read: errc::no_such_file_or_directory when there is none
};

// The names file of the current directory. One that is there but cannot be
// read (permissions, an I/O error, not a regular file, no memory) is an
// Error other than there being none.
[[nodiscard]] NameMapRead ReadNameMap(FileService& files);

}  // namespace kaldrex

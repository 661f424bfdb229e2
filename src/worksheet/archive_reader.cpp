/*
 * Opens a worksheet file, tells its format from the first record and turns the first label found
 * into a description. Read handles the first record itself and must leave the reader exactly at
 * the second, where WalkFormat takes over. A read that fails on the way throws ByteReadFailure,
 * which Read turns into an outcome and an error code. CountsAsFailure and OutcomeText then say
 * what an outcome means to the caller.
 */
#include "worksheet/archive_reader.h"

#include "text/lmbcs.h"
#include "worksheet/label_description.h"
#include "worksheet/record_rules.h"
#include "worksheet/record_walk.h"

namespace kaldrex {

namespace {

constexpr std::uint16_t kVersionLength = 2;
// Where the release-3 formats keep their default LMBCS group: a byte of the
// beginning record's body.
constexpr std::uint16_t kGroupOffset = 16;

struct LabelSearch {
  WalkEnd End = WalkEnd::kEndOfFile;
  std::string Text;
};

// The rules are a template argument, so each format gets a walk of its own with its rules fixed at
// compile time. A format without rules would not compile here.
template <WorksheetFormat Format>
LabelSearch WalkBy(ByteReader& reader) {
  LabelSearch found;
  found.Text = FindFirstLabel<*RulesOf(Format)>(reader, found.End);
  return found;
}

// The walk of a record-stream format (one that RulesOf has rules for).
LabelSearch WalkFormat(ByteReader& reader, WorksheetFormat format) {
  // Goes from a format known at run time to the matching compile-time walk. There is no default,
  // so a compiler can warn when a new format is not listed.
  switch (format) {
    case WorksheetFormat::kWks:
      return WalkBy<WorksheetFormat::kWks>(reader);
    case WorksheetFormat::kWrk:
      return WalkBy<WorksheetFormat::kWrk>(reader);
    case WorksheetFormat::kWk1:
      return WalkBy<WorksheetFormat::kWk1>(reader);
    case WorksheetFormat::kWr1:
      return WalkBy<WorksheetFormat::kWr1>(reader);
    case WorksheetFormat::kWq1:
      return WalkBy<WorksheetFormat::kWq1>(reader);
    case WorksheetFormat::kWq2:
      return WalkBy<WorksheetFormat::kWq2>(reader);
    case WorksheetFormat::kWb1:
      return WalkBy<WorksheetFormat::kWb1>(reader);
    case WorksheetFormat::kWb2:
      return WalkBy<WorksheetFormat::kWb2>(reader);
    case WorksheetFormat::kWk3:
      return WalkBy<WorksheetFormat::kWk3>(reader);
    case WorksheetFormat::kWk4:
      return WalkBy<WorksheetFormat::kWk4>(reader);
    case WorksheetFormat::k123:
      return WalkBy<WorksheetFormat::k123>(reader);
    case WorksheetFormat::kWorks:
      return WalkBy<WorksheetFormat::kWorks>(reader);
    case WorksheetFormat::kOle:
    case WorksheetFormat::kFm3:
    case WorksheetFormat::kUnknown:
      break;
  }
  return {};
}

// The outcome of a file that has no record walk.
ReadOutcome OutcomeWithoutWalk(WorksheetFormat format) {
  // Read comes here only for formats without rules, so whatever is not named counts as unknown.
  switch (format) {
    case WorksheetFormat::kOle:
      return ReadOutcome::kNotRecordStream;
    case WorksheetFormat::kFm3:
      return ReadOutcome::kFormattingCompanion;
    default:
      return ReadOutcome::kUnknownFormat;
  }
}

}  // namespace

// Files recognised as something this reader does not open up, a password-protected one included,
// are not failures; an unknown format and errors in opening or reading are.
bool CountsAsFailure(ReadOutcome outcome) {
  switch (outcome) {
    case ReadOutcome::kRead:
    case ReadOutcome::kNotRecordStream:
    case ReadOutcome::kFormattingCompanion:
    case ReadOutcome::kPasswordProtected:
      return false;
    case ReadOutcome::kUnknownFormat:
    case ReadOutcome::kEndsTooSoon:
    case ReadOutcome::kReadFailed:
    case ReadOutcome::kOpenFailed:
      break;
  }
  return true;
}

std::string_view OutcomeText(ReadOutcome outcome) {
  switch (outcome) {
    case ReadOutcome::kRead:
      return "";
    case ReadOutcome::kNotRecordStream:
      return "compound file, not a record stream";
    case ReadOutcome::kFormattingCompanion:
      return "formatting companion, not a worksheet";
    case ReadOutcome::kPasswordProtected:
      return "protected by a password";
    case ReadOutcome::kUnknownFormat:
      return "not a worksheet format of the family";
    case ReadOutcome::kEndsTooSoon:
      return "ends too soon";
    case ReadOutcome::kReadFailed:
      return "cannot be read";
    case ReadOutcome::kOpenFailed:
      break;
  }
  return "cannot be opened";
}

ArchiveReading ArchiveReader::Read(const std::string& name) {
  ArchiveReading reading;
  OpenedFile opened = Files_.OpenForReading(name);
  if (opened.Error || !opened.File) {
    reading.Outcome = ReadOutcome::kOpenFailed;
    // A service that fails without saying why still must not look like success.
    reading.Error = opened.Error ? opened.Error : std::make_error_code(std::errc::io_error);
    return reading;
  }
  // One reader serves all calls: it is built for the first file and pointed at the new one for
  // each later file, before anything is read.
  if (Reader_) {
    Reader_->Restart(*opened.File);
  } else {
    Reader_.emplace(*opened.File);
  }
  ByteReader& reader = *Reader_;
  try {
    FirstRecord first;
    first.Opcode = reader.ReadWord();
    first.Length = reader.ReadWord();
    // A compound file has a signature where a record has its opcode and length, so no version is
    // read from it.
    const bool compound = first.Opcode == kOleOpcode && first.Length == kOleLength;
    // Counts the bytes of the first record's body already taken, so that the skips below can work
    // out what remains.
    std::uint16_t body_read = 0;
    // A body shorter than two bytes has no version; reading one would run into the next record.
    if (!compound && first.Length >= kVersionLength) {
      first.Version = reader.ReadWord();
      body_read = kVersionLength;
    }
    // Set before the walk, so a file that fails later still reports its format.
    reading.Format = FormatOfFirstRecord(first, name);
    const std::optional<RecordRules> rules = RulesOf(reading.Format);
    if (!rules) {
      reading.Outcome = OutcomeWithoutWalk(reading.Format);
      return reading;
    }
    std::uint8_t group = kLmbcsGroupCp850;
    // The group is byte 16 counted from 0, so the body needs at least 17 bytes. A shorter one
    // keeps code page 850 as its group.
    if (rules->Characters == LabelCharacters::kLmbcs && first.Length > kGroupOffset) {
      reader.Skip(kGroupOffset - body_read);
      group = reader.ReadByte();
      body_read = kGroupOffset + 1;
    }
    // Moves to the second record. With a body of 26 bytes, 2 went to the version, 14 were skipped
    // and 1 was the group, so 9 remain. body_read never exceeds the length, as each read above
    // checks it first.
    reader.Skip(first.Length - body_read);
    const LabelSearch found = WalkFormat(reader, reading.Format);
    // The walk reports a password through End, and no description is made from such a file.
    if (found.End == WalkEnd::kPassword) {
      reading.Outcome = ReadOutcome::kPasswordProtected;
    } else {
      reading.Description = LabelDescription(found.Text, rules->Characters, group);
    }
  } catch (const ByteReadFailure& failure) {
    // A failure that carries an error code came from reading the file; one without a code means
    // the data ran out in the middle of a record.
    reading.Outcome = failure.Error ? ReadOutcome::kReadFailed : ReadOutcome::kEndsTooSoon;
    reading.Error = failure.Error;
  }
  return reading;
}

}  // namespace kaldrex

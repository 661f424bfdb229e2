#pragma once
// Reads the description of every worksheet that is new to the catalogue
// through a WorksheetReader, on one thread or several; a worksheet that cannot
// be read ends the run (see worksheet/worksheet_reader.h).

#include <cstddef>
#include <functional>
#include <vector>

#include "catalogue/worksheet_entry.h"
#include "platform/cancel_token.h"
#include "platform/file_service.h"

namespace kaldrex {

// Below this many worksheets per thread, starting a thread to read them costs
// more than it saves.
inline constexpr std::size_t kLeastWorksheetsPerThread = 16;

// Told how far the reading has got; called on the thread that called
// ExtractDescriptions, between two of its reads.
class ReadProgress {
 public:
  virtual ~ReadProgress() = default;
  // done of total worksheets read so far.
  virtual void Advance(std::size_t done, std::size_t total) = 0;
};

struct ExtractionOptions {
  // Worksheets read at once. 1 reads them one after another on the calling
  // thread; more uses that many threads (fewer for a short table), each with
  // a reader of its own, so files.OpenForReading must then be safe to call
  // from several threads at once.
  unsigned Threads = 1;
  ReadProgress* Progress = nullptr;  // none when null
  // Once requested, no worksheet is opened any more: each thread ends the
  // read in hand, and Cancelled is thrown on the calling thread.
  const CancelToken* Cancel = nullptr;  // none when null
  // Work of the calling thread's own, done before it reads (while the other
  // threads read, when there are any). It must not touch what the reads
  // write, the entries' Description and IsNew, nor change what they read,
  // the entries' RealName and Size.
  std::function<void()> Beside{};
};

// Sets Description of every entry with IsNew set, opening each by RealName (by
// Name when RealName is empty); other entries and fields are left alone and
// their files are not opened. Returns how many worksheets were read.
//
// With any thread count the descriptions are those of reading the entries in
// table order, and when worksheets cannot be read the run-time error raised is
// the one the first of them in table order gives, raised on the calling thread
// once every reader has stopped. With one thread at most one worksheet is open
// at any time; with more, at most one per thread. A thread that cannot open a
// worksheet for want of descriptors or memory (run-time error 4 or 8), or runs
// out of memory reading it, leaves it to the threads still reading and ends
// (the calling thread has another one end in its place); only for the last
// thread left is that the worksheet's failure, as it is with one thread.
std::size_t ExtractDescriptions(FileService& files, std::vector<WorksheetEntry>& table,
                                const ExtractionOptions& options = {});

}  // namespace kaldrex

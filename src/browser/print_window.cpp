#include "browser/print_window.h"

#include <new>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "browser/catalogue_report.h"
#include "browser/find_filter.h"
#include "screen/notice.h"
#include "screen/popup_colours.h"
#include "text/word_wrap.h"

namespace kaldrex {

namespace {

constexpr std::size_t kNoticeWidth = 60;

}  // namespace

void PrintCatalogue(Screen& screen, const CatalogueListing& state, Printer& printer,
                    const std::vector<std::uint32_t>* only_lines) {
  screen.Windows.OpenWindow(25, 7, 55, 11, kPopupText, kPopupBackground, kPopupFrame);
  screen.Windows.WindowTitle(" VORDA ");
  screen.Console.MoveCursor(4, 2);
  screen.Console.Write("Now Printing Directory");
  screen.Console.Present();  // a spooler job can take a moment: show the window now

  PrintResult result;
  try {
    result = printer.Print(only_lines != nullptr ? FormatCatalogueReport(ListingOfLines(state, *only_lines))
                                                 : FormatCatalogueReport(state));
  } catch (const std::bad_alloc&) {
    // The job is made whole before it is sent; without the memory for it the
    // catalogue is not printed, and the run goes on.
    const std::error_code error = std::make_error_code(std::errc::not_enough_memory);
    result = {error, "not enough memory for the job: " + error.message()};
  }
  screen.Windows.CloseWindow();
  if (!result.Error) return;

  // A long reason (a path, a spooler's words) is shown whole, over several rows.
  std::vector<std::string> lines{"The catalogue was not printed:"};
  for (std::string& line : WrapWords(result.Reason, kNoticeWidth, LongWord::kCut)) lines.push_back(std::move(line));
  ShowNotice(screen, " PRINTING FAILED ", lines);
}

}  // namespace kaldrex

/*
 * Checks the notice shown on a terminal smaller than 80x24, first by its exact rows at chosen
 * sizes, then by limits that must hold at each size from 1x1 to 79x23.
 */
#include <gtest/gtest.h>

#include "terminal/size_notice.h"

namespace kaldrex {
namespace {

struct NoticeCase {
  int Columns;
  int Rows;
  std::vector<std::string> Expected;
};

TEST(SizeNotice, FitsTheTerminalBreakingBetweenWordsAndShortening) {
  const NoticeCase cases[] = {
      {80,
       23,
       {"KALDREX needs a terminal of 80x24 or more; this one is 80x23. Make it larger to",
        "go on, or press Ctrl-C to quit."}},
      {30,
       10,
       {"KALDREX needs a terminal of", "80x24 or more; this one is", "30x10. Make it larger to go",
        "on, or press Ctrl-C to quit."}},
      {79, 1, {"KALDREX needs 80x24; this is 79x1. Enlarge it, or Ctrl-C to quit."}},
      {40, 1, {"Needs 80x24. Ctrl-C quits."}},
      {13, 2, {"Needs 80x24.", "Ctrl-C quits."}},
      {12, 2, {"80x24 needed"}},
      {5, 1, {"80x24"}},
      {3, 1, {"80x"}},
  };
  for (const NoticeCase& c : cases)
    EXPECT_EQ(SizeNoticeRows(c.Columns, c.Rows), c.Expected) << c.Columns << "x" << c.Rows;
}

TEST(SizeNotice, StaysInsideEveryTerminalAndNamesCtrlCWhereItFits) {
  // Only sizes too small in both directions are swept; a case such as 80x23, wide enough but too
  // low, is covered by the table above.
  for (int columns = 1; columns < 80; ++columns) {
    for (int rows = 1; rows < 24; ++rows) {
      const std::vector<std::string> notice = SizeNoticeRows(columns, rows);
      const std::string where = std::to_string(columns) + "x" + std::to_string(rows);
      ASSERT_FALSE(notice.empty()) << where;
      ASSERT_LE(notice.size(), static_cast<std::size_t>(rows)) << where;
      std::string text;
      for (const std::string& row : notice) {
        ASSERT_LE(row.size(), static_cast<std::size_t>(columns)) << where;
        text += row + "\n";
      }
      // "Needs 80x24. Ctrl-C quits." is 26 characters long. On two rows its longer half, "Ctrl-C
      // quits.", needs 13 columns. Below these limits the notice may leave the key out.
      if (columns >= 26 || (columns >= 13 && rows >= 2)) {
        EXPECT_NE(text.find("Ctrl-C"), std::string::npos) << where;
      }
    }
  }
}

}  // namespace
}  // namespace kaldrex

/*
 * Checks ParseListing against a plain reference: random byte strings go both to it and to
 * SplitListLines, and the two must agree line for line. The totals and the directory and date
 * texts are then worked out again from the reference lines and compared. The generator's seed is
 * fixed, so the same build meets the same inputs on each run.
 */
#include "catalogue/catalogue_listing.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "catalogue/list_file.h"
#include "catalogue/list_file_lines.h"
#include "support/plain_list_file.h"

namespace kaldrex {
namespace {

// The listing keeps its lines packed in the file's own bytes; it must give
// the lines the plain split gives, whatever the file holds.
TEST(CatalogueListing, HoldsTheLinesOfThePlainSplit) {
  std::mt19937 random(1991);
  // Neighbouring pieces can join: a lone "\r" followed by "\n" becomes one line end. The zero byte
  // needs the counted constructor, since a plain literal would end at it.
  const std::vector<std::string> pieces = {"\r",
                                           "\n",
                                           "\r\n",
                                           "A",
                                           " ",
                                           "7",
                                           "K",
                                           std::string(1, '\0'),
                                           "\xC3\xBC",
                                           "\xE2\x95\x94",
                                           "\x81",
                                           "\xFF",
                                           std::string(90, 'w'),
                                           std::string(70, '.') + "    2048",
                                           "\x1A"};
  for (int round = 0; round < 500; ++round) {
    std::string bytes;
    const int count = std::uniform_int_distribution<int>(0, 60)(random);
    // The upper bound is inclusive, so size() - 2 leaves out the last piece, "\x1A"; only rounds
    // 0, 5, 10 and so on can draw it.
    for (int i = 0; i < count; ++i)
      bytes += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - (round % 5 == 0 ? 1 : 2))(random)];
    const std::vector<std::string> lines = SplitListLines(bytes);
    const CatalogueListing listing = ParseListing(bytes);
    // Fatal on a mismatch, because the loop below indexes both by the same k.
    ASSERT_EQ(listing.LineCount(), lines.size()) << ::testing::PrintToString(bytes);
    double total_k = 0;
    for (std::size_t k = 0; k < lines.size(); ++k) {
      ASSERT_EQ(listing.Line(k), lines[k]) << k << " of " << ::testing::PrintToString(bytes);
      total_k += static_cast<double>(ParseSizeColumn(lines[k])) / 1024.0;
    }
    EXPECT_DOUBLE_EQ(listing.TotalK, total_k);
    // The last two lines are the directory and the date, not catalogue lines. The size is
    // unsigned, so fewer than two lines must be caught before subtracting.
    EXPECT_EQ(listing.BrowseCount, static_cast<int>(lines.size() >= 2 ? lines.size() - 2 : 0));
    const std::string dir = lines.size() >= 2 ? lines[lines.size() - 2].substr(0, kListedDirectoryLength) : "";
    EXPECT_EQ(listing.ListDirText, dir);
    EXPECT_EQ(listing.ListDateText, lines.empty() ? "" : lines.back().substr(0, 8));
  }
}

}  // namespace
}  // namespace kaldrex

#include "browser/find_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/line_real_names.h"
#include "catalogue/list_file.h"
#include "catalogue/name_map.h"

namespace kaldrex {
namespace {

WorksheetEntry Entry(std::string stem, std::string description, std::string real_name, std::int64_t size = 1234) {
  WorksheetEntry entry;
  entry.Name = std::move(stem);
  entry.Description = std::move(description);
  entry.Date = "03-05-91";
  entry.Size = size;
  entry.RealName = std::move(real_name);
  return entry;
}

const std::vector<WorksheetEntry> kEntries{
    Entry("BUDGET", "Caf\x82 costs", "budget.wk1"), Entry("QUARTE~1", "Q4 numbers", "Quarterly Forecast 2027.wk1"),
    Entry("SALES", "Sales plan", "Pr\xC3\xA9vision.WK1"),  // UTF-8 on disk
};

CatalogueListing Listing(const std::vector<WorksheetEntry>& entries) {
  return ParseListing(FormatListFile(entries, "/home/kal/sheets", "03-05-91"));
}

// The stems of the lines a filter keeps.
std::vector<std::string> Kept(const CatalogueListing& listing, const FindFilter& filter) {
  std::vector<std::string> stems;
  for (const std::uint32_t line : filter.Matches()) stems.emplace_back(NameColumn(listing.Line(line)));
  return stems;
}

TEST(FindFilter, MatchesNameDescriptionOrRealNameAsciiLettersInEitherCase) {
  const CatalogueListing listing = Listing(kEntries);
  const std::string names = FormatNameMap(kEntries);
  const FindIndex index(listing, RealNamesOfLines(names, listing));
  const struct {
    std::string Text;
    std::vector<std::string> Stems;
  } cases[] = {
      {"forecast", {"QUARTE~1"}},         // the real name behind the alias
      {"FORECAST 2027.W", {"QUARTE~1"}},  //
      {"quarte~1", {"QUARTE~1"}},         // the name
      {"q4 NUM", {"QUARTE~1"}},           // the description
      {"wk1", {"BUDGET", "QUARTE~1", "SALES"}},
      {"caf\x82", {"BUDGET"}},      // other CP437 bytes as they are
      {"CAF\x90", {}},              // so an upper-case E acute is another letter
      {"pr\x82vision", {"SALES"}},  // a UTF-8 name as CP437, as it is typed
      {"03-05", {}},                // the date columns are not searched
      {"costs ", {}},               // nor the blanks that fill a description
      {"budgetcaf", {}},            // nor across two fields
  };
  for (const auto& c : cases) {
    FindFilter filter(index);
    filter.SetText(c.Text);
    EXPECT_TRUE(filter.Filtering());
    EXPECT_EQ(Kept(listing, filter), c.Stems) << c.Text;
  }

  FindFilter filter(index);
  filter.SetText("");
  EXPECT_FALSE(filter.Filtering()) << "an empty text holds no filter";
}

TEST(FindFilter, NarrowingAndWideningGiveWhatAFreshSearchGives) {
  std::vector<WorksheetEntry> entries;
  for (int n = 0; n < 500; ++n)
    entries.push_back(
        Entry("N" + std::to_string(n), "number " + std::to_string(n * 7), "n" + std::to_string(n) + ".wk1"));
  const CatalogueListing listing = Listing(entries);
  const FindIndex index(listing, {});  // no names file: names and descriptions
  FindFilter typed(index);
  // As typed, with Backspace, a paste of several characters, and a change in the middle.
  for (const std::string text : {"1", "12", "123", "12", "1", "1234", "12", "9", "95", "n9", "N95", "", "7"}) {
    typed.SetText(text);
    if (text.empty()) {
      EXPECT_FALSE(typed.Filtering());
      continue;
    }
    FindFilter fresh(index);
    fresh.SetText(text);
    EXPECT_EQ(typed.Matches(), fresh.Matches()) << text;
    std::vector<std::uint32_t> expected;
    for (std::uint32_t line = 0; line < 500; ++line)
      if (FoldedText(listing.Line(line).substr(0, 59)).find(FoldedText(text)) != std::string::npos)
        expected.push_back(line);
    EXPECT_EQ(typed.Matches(), expected) << text;
  }
}

TEST(LineRealNames, LinesGoToTheFilesTheNamesFileVouchesFor) {
  const CatalogueListing listing = Listing(kEntries);
  const std::vector<std::string_view> none(3);
  const auto names_of = [&](const std::string& bytes) { return RealNamesOfLines(bytes, listing); };

  EXPECT_EQ(names_of(FormatNameMap(kEntries)),
            (std::vector<std::string_view>{"budget.wk1", "Quarterly Forecast 2027.wk1", "Pr\xC3\xA9vision.WK1"}));
  EXPECT_EQ(names_of(""), none);
  EXPECT_EQ(names_of("not a names file"), none);
  // Version 1 goes by stem.
  EXPECT_EQ(names_of(std::string("KALDREX names 1\nSALES\0s.wk1\0", 28)),
            (std::vector<std::string_view>{"", "", "s.wk1"}));

  // A file whose line has other columns now (its size changed by hand) vouches for none.
  std::vector<WorksheetEntry> changed = kEntries;
  changed[1].Size = 99;
  EXPECT_EQ(names_of(FormatNameMap(changed))[1], "");
  // A line two files claim is neither's.
  std::vector<WorksheetEntry> claimed = kEntries;
  claimed.push_back(Entry("SALES", "Sales plan", "other.wk1"));
  EXPECT_EQ(names_of(FormatNameMap(claimed))[2], "");
}

}  // namespace
}  // namespace kaldrex

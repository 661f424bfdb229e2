#include "catalogue/short_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/alias_shape.h"
#include "support/short_name_list.h"

namespace kaldrex {
namespace {

std::string AliasOf(const std::string& real_name) { return AssignShortNames({real_name})[0]; }

std::map<std::string, std::string> Assign(const std::vector<std::string>& real_names) {
  const std::vector<std::string> names = AssignShortNames(real_names);
  std::map<std::string, std::string> by_real;
  for (std::size_t i = 0; i < names.size(); ++i) by_real[real_names[i]] = names[i];
  return by_real;
}

using testing::IsAlias;

// A catalogue name is an 8.3 name already in upper case.
bool IsShortName(const std::string& name) { return FitsShortName(name) && UpperCaseName(name) == name; }

TEST(ShortNames, NamesThatFitAreUpperCased) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"budget.wk1", "BUDGET.WK1"}, {"Mixed.Wk1", "MIXED.WK1"}, {"ABCDEFGH.WK1", "ABCDEFGH.WK1"}, {"a.wk1", "A.WK1"},
      {"$(x)~1.wk1", "$(X)~1.WK1"}, {"noext", "NOEXT"},         {"v2-final.wk1", "V2-FINAL.WK1"},
  };
  for (const auto& [real, expected] : cases) {
    EXPECT_TRUE(FitsShortName(real)) << real;
    EXPECT_EQ(AliasOf(real), expected) << real;
  }
}

TEST(ShortNames, NamesThatDoNotFitGetAStableAlias) {
  struct Case {
    std::string Real;
    std::string Prefix;
    std::string Extension;
  };
  const std::vector<Case> cases = {
      {"quarterly.wk1", "QUART", ".WK1"},  // stem over 8
      {"my budget.wk1", "MYBUD", ".WK1"},  // blank
      {"a.b.wk1", "AB", ".WK1"},           // second dot
      {"a+b=c.wk1", "A_B_C", ".WK1"},      // forbidden characters
      {"tab\there.wk1", "TAB_H", ".WK1"},  // control byte
      {"\xC3\xBC"
       "ber.wk1",
       "_BER", ".WK1"},  // a character beyond ASCII: one '_'
      {"\xFF"
       "ab.wk1",
       "_AB", ".WK1"},         // so is a byte that is not UTF-8
      {"...wk1", "", ".WK1"},  // nothing left of the stem
      {"spat-sym-us.wk1", "SPAT-", ".WK1"},
      {"name.longext", "NAME", ".LON"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(FitsShortName(c.Real)) << c.Real;
    const std::string alias = AliasOf(c.Real);
    EXPECT_TRUE(IsAlias(alias, c.Prefix, c.Extension)) << c.Real << " -> " << alias;
    // The same among other names that do not collide with it.
    EXPECT_EQ(Assign({"zeta.wk1", c.Real, "other long name.wk1"})[c.Real], alias) << c.Real;
  }
}

TEST(ShortNames, CaseCollisionsGiveThePlainNameOnce) {
  {
    const auto names = Assign({"Budget.wk1", "BUDGET.WK1", "budget.wk1"});
    EXPECT_EQ(names.at("BUDGET.WK1"), "BUDGET.WK1");  // already upper case
    EXPECT_TRUE(IsAlias(names.at("Budget.wk1"), "BUDGE", ".WK1"));
    EXPECT_TRUE(IsAlias(names.at("budget.wk1"), "BUDGE", ".WK1"));
    EXPECT_NE(names.at("Budget.wk1"), names.at("budget.wk1"));
  }
  {
    const auto names = Assign({"budget.wk1", "Budget.wk1"});
    EXPECT_EQ(names.at("Budget.wk1"), "BUDGET.WK1");  // byte-wise smallest
    EXPECT_NE(names.at("budget.wk1"), "BUDGET.WK1");
  }
}

// Each alias made into some file's plain name pushes the alias one step on.
TEST(ShortNames, AliasesAvoidPlainNamesUpToTheLastStep) {
  const std::string real = "quarterly report.wk1";
  std::vector<std::string> names = {real};
  std::set<std::string> seen;
  for (int step = 0; step < 8; ++step) {
    const std::string alias = Assign(names)[real];
    SCOPED_TRACE(alias);
    EXPECT_TRUE(IsShortName(alias));
    EXPECT_TRUE(seen.insert(alias).second);
    const std::size_t digits = alias.size() - alias.rfind('~') - 1 - 4;  // less ".WK1"
    EXPECT_EQ(digits, std::min(2 + step, 7));
    std::string plain = alias;
    std::transform(plain.begin(), plain.end(), plain.begin(), [](char c) { return std::tolower(c); });
    names.push_back(plain);  // a file whose plain name is that alias
    EXPECT_EQ(Assign(names)[plain], alias);
  }
}

TEST(ShortNames, CollidingAliasesAllMoveOnWhateverTheOrder) {
  // Two long names with the same first alias.
  std::map<std::string, std::string> first_owner;
  std::string a, b;
  for (int i = 0; a.empty(); ++i) {
    const std::string real = "quarterly_" + std::to_string(i) + ".wk1";
    const auto [it, inserted] = first_owner.try_emplace(AliasOf(real), real);
    if (!inserted) a = it->second, b = real;
  }
  const std::string contested = AliasOf(a);
  std::vector<std::string> names = {a, "x.wk1", b, "long name number three.wk1"};
  const auto assigned = Assign(names);
  EXPECT_NE(assigned.at(a), contested);
  EXPECT_NE(assigned.at(b), contested);
  EXPECT_NE(assigned.at(a), assigned.at(b));
  std::reverse(names.begin(), names.end());
  EXPECT_EQ(Assign(names), assigned);
}

TEST(ShortNames, RandomDirectoriesGiveDistinctOrderFreeNames) {
  std::mt19937 random(1234);
  const std::string letters = "aAbB. ~+1";
  for (int round = 0; round < 200; ++round) {
    std::set<std::string> real_set;
    const int count = std::uniform_int_distribution<int>(1, 60)(random);
    while (static_cast<int>(real_set.size()) < count) {
      std::string stem;
      const int length = std::uniform_int_distribution<int>(1, 11)(random);
      for (int i = 0; i < length; ++i)
        stem += letters[std::uniform_int_distribution<std::size_t>(0, letters.size() - 1)(random)];
      real_set.insert(stem + (random() % 2 ? ".wk1" : ".WK1"));
    }
    std::vector<std::string> real(real_set.begin(), real_set.end());
    std::shuffle(real.begin(), real.end(), random);
    const std::vector<std::string> names = AssignShortNames(real);
    ASSERT_EQ(names.size(), real.size());
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    std::map<std::string, int> plain_count;
    for (const std::string& r : real)
      if (FitsShortName(r)) ++plain_count[UpperCaseName(r)];
    for (std::size_t i = 0; i < real.size(); ++i) {
      ASSERT_TRUE(IsShortName(names[i])) << real[i] << " -> " << names[i];
      EXPECT_EQ(names[i].substr(names[i].size() - 4), ".WK1");
      if (FitsShortName(real[i]) && plain_count[UpperCaseName(real[i])] == 1) {
        EXPECT_EQ(names[i], UpperCaseName(real[i]));
      }
    }
    // The same names when they are worked out in a table of entries.
    std::vector<WorksheetEntry> table(real.size());
    for (std::size_t i = 0; i < real.size(); ++i) {
      table[i].RealName = real[i];
      table[i].Name = "STALE";
    }
    AssignShortNames(table);
    for (std::size_t i = 0; i < real.size(); ++i) ASSERT_EQ(table[i].Name, names[i]) << real[i];

    const auto assigned = Assign(real);
    std::shuffle(real.begin(), real.end(), random);
    ASSERT_EQ(Assign(real), assigned);
  }
}

// The stems of names, as the names file keeps them.
std::vector<std::string> Stems(const std::vector<std::string>& names) {
  std::vector<std::string> stems;
  for (const std::string& name : names) stems.push_back(name.substr(0, name.find('.')));
  return stems;
}

std::vector<std::string> AssignKeeping(const std::vector<std::string>& real_names,
                                       const std::map<std::string, std::string>& previous_stems) {
  std::vector<std::string_view> previous;
  for (const std::string& real : real_names) {
    const auto found = previous_stems.find(real);
    previous.push_back(found == previous_stems.end() ? std::string_view() : std::string_view(found->second));
  }
  return AssignShortNames(real_names, previous);
}

// 1,000 long names sharing a prefix, then 300 more, then 21 fewer: no file
// that stays is renamed, where names worked out afresh rename many.
TEST(ShortNames, AFileKeepsItsNameWhateverComesAndGoes) {
  std::vector<std::string> real;
  for (int i = 1; i <= 1000; ++i) real.push_back("Monthly sales 3-" + std::to_string(i) + ".wk1");
  std::map<std::string, std::string> stems;  // the names file: real name to stem
  const auto remember = [&stems](const std::vector<std::string>& reals, const std::vector<std::string>& names) {
    stems.clear();
    const std::vector<std::string> stem_list = Stems(names);
    for (std::size_t i = 0; i < reals.size(); ++i) stems[reals[i]] = stem_list[i];
  };
  const std::vector<std::string> first = AssignShortNames(real);
  remember(real, first);

  std::mt19937 random(300);
  for (int i = 1001; i <= 1300; ++i) real.push_back("Monthly sales 3-" + std::to_string(i) + ".wk1");
  std::shuffle(real.begin(), real.end(), random);
  const auto renamed = [&stems](const std::vector<std::string>& reals, const std::vector<std::string>& names) {
    int count = 0;
    const std::vector<std::string> stem_list = Stems(names);
    for (std::size_t i = 0; i < reals.size(); ++i) {
      const auto before = stems.find(reals[i]);
      if (before != stems.end() && before->second != stem_list[i]) ++count;
    }
    return count;
  };
  const std::vector<std::string> added = AssignKeeping(real, stems);
  EXPECT_EQ(renamed(real, added), 0);
  EXPECT_GT(renamed(real, AssignShortNames(real)), 0) << "afresh, the new names would push old ones on";
  EXPECT_EQ(std::set<std::string>(added.begin(), added.end()).size(), real.size());
  for (const std::string& name : added) ASSERT_TRUE(IsShortName(name)) << name;
  remember(real, added);

  real.erase(real.begin() + 100, real.begin() + 121);
  const std::vector<std::string> removed = AssignKeeping(real, stems);
  EXPECT_EQ(renamed(real, removed), 0);
  EXPECT_EQ(std::set<std::string>(removed.begin(), removed.end()).size(), real.size());
}

TEST(ShortNames, KeptNamesGoBeforeEveryNewClaim) {
  // budget.wk1 had BUDGET; BUDGET.WK1 comes later and gets an alias. A new
  // file whose plain name is a kept alias gets an alias too.
  const std::string long_name = "quarterly report.wk1";
  const std::string alias_stem = Stems(AssignShortNames({long_name}))[0];
  std::string alias_as_file = alias_stem + ".wk1";
  const std::vector<std::string> real = {"budget.wk1", "BUDGET.WK1", long_name, alias_as_file};
  const std::vector<std::string> names = AssignKeeping(real, {{"budget.wk1", "BUDGET"}, {long_name, alias_stem}});
  EXPECT_EQ(names[0], "BUDGET.WK1");
  EXPECT_TRUE(IsAlias(names[1], "BUDGE", ".WK1")) << names[1];
  EXPECT_EQ(names[2], alias_stem + ".WK1");
  EXPECT_NE(names[3], alias_stem + ".WK1");
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());

  std::vector<WorksheetEntry> table(2);
  table[0].RealName = "budget.wk1";
  table[1].RealName = "new.wk1";
  AssignShortNames(table, {"BUDGET", ""});
  EXPECT_TRUE(table[0].NameKept);
  EXPECT_FALSE(table[1].NameKept);
  EXPECT_EQ(table[1].Name, "NEW.WK1");
}

TEST(ShortNames, OnlyNamesThatCanBeCatalogueNamesAreKeptAndOnlyOnce) {
  const std::vector<std::string> real = {"b.wk1", "a.wk1", "c.wk1", "d.wk1", "e.wk1"};
  // Two files given one name: the smaller real name keeps it, whatever the order.
  const std::vector<std::string> names =
      AssignKeeping(real, {{"b.wk1", "SAME"}, {"a.wk1", "SAME"}, {"c.wk1", "lower"}, {"d.wk1", "TOOLONGNAME"}});
  EXPECT_EQ(names, (std::vector<std::string>{"B.WK1", "SAME.WK1", "C.WK1", "D.WK1", "E.WK1"}));
}

// A directory large enough for every thread to share each step: letter-case
// twins with and without an upper-case one, long names whose aliases
// collide, files named as those aliases and with other '~' names, and
// previous stems that are contested, cannot be catalogue names, or are
// another file's plain name.
std::vector<std::string> CrowdedDirectory(std::mt19937& random) {
  std::vector<std::string> real;
  for (int i = 0; i < 7000; ++i) {
    const std::string n = std::to_string(i);
    real.push_back("sheet" + n + ".wk1");
    if (i % 2 == 0) real.push_back("Sheet" + n + ".Wk1");
    if (i % 3 == 0) real.push_back("SHEET" + n + ".WK1");
    real.push_back("Quarterly report " + n + ".wk1");
    real.push_back("Quarterly report " + n + ".wk3");
    if (i % 4 == 0) real.push_back("q~" + n + ".wk1");
    real.push_back("k" + n + ".wk1");
  }
  std::shuffle(real.begin(), real.end(), random);
  // Files named as some of the aliases the long names get.
  const std::vector<std::string> names = AssignShortNames(real);
  for (std::size_t i = 0; i < names.size(); i += 97)
    if (names[i].find('~') != std::string::npos) real.push_back(UpperCaseName(names[i]));
  return real;
}

TEST(ShortNames, SameNamesOnAnyNumberOfThreads) {
  std::mt19937 random(20);
  const std::vector<std::string> real = CrowdedDirectory(random);
  ASSERT_GT(real.size(), 8u * 4096u) << "too few for eight threads";
  // Previous stems: most files keep theirs; some claim another's, some one
  // that cannot be a catalogue name, and some a file's plain name.
  const std::vector<std::string> first = Stems(AssignShortNames(real));
  std::vector<std::string> claimed(real.size());
  for (std::size_t i = 0; i < real.size(); ++i) {
    switch (i % 10) {
      case 0:
        claimed[i] = first[(i * 7919) % real.size()];
        break;
      case 1:
        claimed[i] = "lower" + std::to_string(i % 50);
        break;
      case 2:
        claimed[i] = "K" + std::to_string(i % 7000);
        break;
      case 3:
        break;
      default:
        claimed[i] = first[i];
    }
  }
  const std::vector<std::string_view> previous(claimed.begin(), claimed.end());
  for (const bool keeping : {false, true}) {
    std::vector<WorksheetEntry> alone(real.size());
    for (std::size_t i = 0; i < real.size(); ++i) alone[i].RealName = real[i];
    std::vector<WorksheetEntry> shared = alone;
    AssignShortNames(alone, keeping ? previous : std::vector<std::string_view>{}, 1);
    std::set<std::string> distinct;
    for (const WorksheetEntry& entry : alone) distinct.insert(entry.Name);
    EXPECT_EQ(distinct.size(), real.size());
    EXPECT_EQ(std::count_if(alone.begin(), alone.end(), [](const WorksheetEntry& e) { return e.NameKept; }) > 0,
              keeping);
    for (const unsigned threads : {2u, 3u, 8u}) {
      std::vector<WorksheetEntry> table = shared;
      AssignShortNames(table, keeping ? previous : std::vector<std::string_view>{}, threads);
      for (std::size_t i = 0; i < real.size(); ++i) {
        ASSERT_EQ(table[i].Name, alone[i].Name) << real[i] << " on " << threads << (keeping ? ", keeping" : "");
        ASSERT_EQ(table[i].NameKept, alone[i].NameKept) << real[i] << " on " << threads;
      }
    }
  }
}

}  // namespace
}  // namespace kaldrex

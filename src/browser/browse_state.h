#pragma once
// What one call of Browse loaded from the list file: kept until the next call,
// and read by the printed report.

#include <cstdint>
#include <string>
#include <vector>

namespace kaldrex {

struct BrowseState {
  // Every line of the list file as read (each cut to 80 characters), the
  // directory and date lines included: catalogue line k is BrowseLines[k - 1],
  // and the trailer lines follow the last of them.
  std::vector<std::string> BrowseLines;
  int BrowseCount = 0;  // catalogue lines: every line but the last two
  double TotalK = 0;    // sum of the size columns of all lines, in kilobytes
  std::string ListDirText;   // first 50 characters of the directory line
  std::string ListDateText;  // first 8 characters of the date line
  int PageSize = 23;         // rows of a page
  int TopLine = 1;           // catalogue line in the page's first row (scrolling view)
  std::uint8_t BarAttr = 0;  // attribute the bars were last drawn with
};

}  // namespace kaldrex

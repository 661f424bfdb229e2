/*
 * Keeps the browse screen's key help as fixed lines and shows them through the common key help.
 */
#include "browser/browse_help.h"

#include "screen/key_help.h"

namespace kaldrex {

const std::vector<std::string>& BrowseHelpLines() {
  // Built on the first call and kept, so the reference returned stays valid. The space after each
  // \x escape also ends it.
  static const std::vector<std::string> lines{
      "\x18 \x19      a line up or down",
      "Pg Dn    a page down; Pg Up a page up",
      "Home     the first page; End the last",
      "/        find: keep the lines whose name, description or",
      "         file name holds the text typed; Backspace widens,",
      "         Enter keeps the filter, ESC drops it",
      "P        print the lines shown (all, or those kept)",
      "U        update the catalogue",
      "V        the version",
      "ESC      drop the filter; without one, quit",
      "Q        quit",
  };
  return lines;
}

void ShowBrowseHelp(Screen& screen) { ShowKeyHelp(screen, BrowseHelpLines()); }

}  // namespace kaldrex

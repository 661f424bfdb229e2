/*
 * Appends three common key lines to a copy of the caller's list; ShowNotice draws only the first
 * fifteen.
 */
#include "screen/key_help.h"

#include "screen/notice.h"

namespace kaldrex {

void ShowKeyHelp(Screen& screen, const std::vector<std::string>& keys) {
  std::vector<std::string> lines = keys;
  lines.insert(lines.end(), {"F1 ?     this help", "Ctrl-L   draw the screen afresh", "Ctrl-C   end the run at once"});
  ShowNotice(screen, " KALDREX Keys ", lines);
}

}  // namespace kaldrex

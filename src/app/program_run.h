#pragma once
// The full-screen run: start-up, the main loop of browsing and updating, and
// the way out with the farewell line.

#include "app/run_state.h"
#include "platform/runtime_error.h"
#include "platform/services.h"
#include "screen/screen.h"

namespace kaldrex {

// Subsystem 1, the run: memory for the catalogue or a listing could not be had.
inline constexpr FailureSite kSiteRunAllocation{0x0001, 0x0001};

inline constexpr std::string_view kFarewellLine = "Thanks For Using KALDREX  **  The Kaldrex Team  Ely, MN";

// Runs the program in the current directory, which the caller has made the
// catalogued one; state.StartDir is where the run goes back to at exit.
// Returns the exit status of a normal run (0). Fatal errors unwind as
// RuntimeError, Ctrl-C as ProgramExit.
int RunProgram(Screen& screen, Services& services, RunState& state);

// One update from the browse screen or the first-list prompt. Ctrl-C during
// its work (state.Cancel) stops it before its files are flushed, leaving
// them as they were, or lets it end once they are; either way the run ends
// then, as Ctrl-C at a key wait ends it.
void RunUpdateCycle(Screen& screen, Services& services, RunState& state);

// Blanks every row of the screen, light grey on black, ignoring windows and the cursor.
void ClearWholeScreen(Video& video);

}  // namespace kaldrex

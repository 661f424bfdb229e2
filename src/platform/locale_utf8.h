#pragma once
// Whether the user's terminal takes UTF-8, as the locale says.

namespace kaldrex {

// True when the user's locale (LC_ALL, LC_CTYPE, LANG) uses UTF-8. Sets the
// program's character-type locale from the environment.
bool LocaleIsUtf8();

}  // namespace kaldrex

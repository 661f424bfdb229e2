/*
 * Adopts the environment's character-type locale first, since nl_langinfo reports the codeset of
 * the locale in force.
 */
#include "platform/locale_utf8.h"

#include <langinfo.h>
#include <strings.h>

#include <clocale>

namespace kaldrex {

bool LocaleIsUtf8() {
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  if (codeset == nullptr) return false;
  return strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0;
}

}  // namespace kaldrex

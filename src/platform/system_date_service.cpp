/*
 * Breaks the clock's time down into a local calendar date; a failed conversion gives a default
 * CivilDate.
 */
#include "platform/system_date_service.h"

namespace kaldrex {

CivilDate LocalCivilDate(std::time_t seconds) {
  std::tm local{};
  if (::localtime_r(&seconds, &local) == nullptr) return {};
  // tm counts years from 1900 and months from 0.
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

CivilDate SystemDateService::Today() { return LocalCivilDate(std::time(nullptr)); }

}  // namespace kaldrex

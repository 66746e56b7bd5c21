/*
 * Reads the system clock into a local calendar date; on failure the result stays at Date's
 * defaults, 1 January 1980.
 */
#include "platform/clock.h"

#include <ctime>

namespace srcmap {

Date Today() {
  Date date;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &local) == nullptr) {
    return date;
  }
  date.year = local.tm_year + 1900;
  date.month = local.tm_mon + 1;
  date.day = local.tm_mday;
  return date;
}

}  // namespace srcmap

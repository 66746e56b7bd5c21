// The local calendar date, for page titles.
#ifndef SRCMAP_PLATFORM_CLOCK_H_
#define SRCMAP_PLATFORM_CLOCK_H_

namespace srcmap {

struct Date {
  int year = 1980;
  int month = 1;  // 1 to 12
  int day = 1;    // 1 to 31
};

Date Today();

}  // namespace srcmap

#endif  // SRCMAP_PLATFORM_CLOCK_H_

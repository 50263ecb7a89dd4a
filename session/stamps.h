#pragma once
// The three forms of a session entry's date stamp. The stamp form is what the
// session file stores: "YYYY MM DD hh mm ss", six decimal fields separated by
// blanks. Plain functions, so that tests need no window.

#include <array>
#include <ctime>
#include <string>

// The stamp form of a local calendar time.
std::string FormatDateStamp(const std::tm& local);

// The six fields of a stamp (year, month, day, hour, minute, second), read
// the way "%d %d %d %d %d %d" reads them. Reading stops at the first field
// that is no integer or does not fit 32 bits; that field and all after it
// are 0, so a hand-edited stamp still shows what could be read.
std::array<int, 6> ParseDateStamp(const std::string& stamp);

// "DD.MM.YYYY hh:mm:ss"
std::string DateStampToDisplay(const std::string& stamp);
// "YYYYMMDD_hhmmss", for default file names.
std::string DateStampToFileName(const std::string& stamp);

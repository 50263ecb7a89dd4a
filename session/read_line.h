#pragma once
// One text line of any length from a buffered stream, without its line
// break. Files made on Windows end their lines with CR LF, so a CR before
// the LF is removed too. Only the line feed ends a line: any other byte, a
// NUL included, is part of it.

#include <cstdio>
#include <string>
#include <string_view>

// The same, telling the end of the file (false, nothing read) from an empty
// line. At most limit bytes are read; the rest of a longer line stays in the
// stream.
bool ReadLine(std::FILE* stream, std::string& line, std::size_t limit = std::string::npos);
// The same over bytes held in memory, without copying: the next line of
// rest, which then starts after its line break. False, with an empty line,
// when rest is empty.
bool NextLine(std::string_view& rest, std::string_view& line);

// Control characters (a line break above all) inside a text would split its
// line and shift every later one; they are read and written as blanks.
void BlankControlCharacters(std::string& text);

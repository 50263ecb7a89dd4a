#pragma once
// Blocks of numbers from a random-source file: raw signed 16-bit
// little-endian numbers, or a text file of one decimal integer per line, where
// a line starting with ';' is a comment and an empty line ends the block.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// A text file is one whose extension is ".txt" in any letter case; every
// other file is read as raw numbers.
bool IsTextRandomFile(std::string_view path);

struct RandomFileBlock {
    std::int32_t count = 0;  // values stored, or -1 after a bad line
    std::string error;       // the bad line's message, without its line number
};

// Reads one block from the stream's current position into values (at most
// max). Text files: line counts the lines read so far and is reset when the
// block starts at offset 0; every line read counts, the empty one that ends
// a block too, so the number names the line of the file.
RandomFileBlock ReadRandomFileBlock(std::FILE* stream, bool text, std::int16_t* values, std::int32_t max,
                                    std::int32_t& line);

// One text line as a number in -32768..32767; false with the message.
bool ParseRandomFileLine(std::string_view text, std::int16_t& value, std::string& error);

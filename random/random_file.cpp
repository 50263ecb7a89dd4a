// Telling a text random-source file by its name, and reading its blocks of numbers.

#include "random/random_file.h"

#include "session/read_line.h"

#include <cctype>
#include <charconv>

bool IsTextRandomFile(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    // Only the file name counts, so that a dot in a folder name does not start an extension.
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return false;
    const std::string_view ext = name.substr(dot);
    if (ext.size() != 4) return false;
    const char* want = ".txt";
    for (std::size_t i = 0; i < 4; ++i)
        if (std::tolower(static_cast<unsigned char>(ext[i])) != want[i]) return false;
    return true;
}

namespace {
constexpr std::size_t kQuotedLineBytes = 40;
constexpr std::size_t kMaxNumberLineBytes = 4096;
}  // namespace

bool ParseRandomFileLine(std::string_view text, std::int16_t& value, std::string& error) {
    std::string_view t = text;
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
    std::int64_t v = 0;
    const char* first = t.data();
    const char* last = t.data() + t.size();
    const auto [end, ec] = std::from_chars(first, last, v);
    // from_chars takes an optional '-' and decimal digits only.
    if (t.empty() || ec != std::errc() || end != last || v < INT32_MIN || v > INT32_MAX) {
        // Quoted as a session text shows it: a NUL or another control
        // character would cut or break the box's line.
        // A long one is cut, at a character's start, so the box stays readable.
        std::string shown(text.substr(0, kQuotedLineBytes));
        if (shown.size() < text.size()) {
            while (!shown.empty() && (static_cast<unsigned char>(text[shown.size()]) & 0xC0) == 0x80) shown.pop_back();
            shown += "...";
        }
        BlankControlCharacters(shown);
        error = "\"" + shown + "\" is not a valid integer number.";
        return false;
    }
    if (v < -32768 || v > 32767) {
        error = "The number " + std::to_string(v) + " is not within the allowed range of -32768...32767.";
        return false;
    }
    value = static_cast<std::int16_t>(v);
    return true;
}

RandomFileBlock ReadRandomFileBlock(std::FILE* stream, bool text, std::int16_t* values, std::int32_t max,
                                    std::int32_t& line) {
    RandomFileBlock block;
    if (!text) {
        unsigned char bytes[2];
        while (block.count < max && std::fread(bytes, 1, 2, stream) == 2)
            values[block.count++] = static_cast<std::int16_t>(std::uint16_t(bytes[0] | (bytes[1] << 8)));
        return block;
    }
    if (std::ftell(stream) == 0) line = 0;
    std::string piece;
    while (block.count < max) {
        // A number's line is short: a file without line breaks is not read
        // whole, its first piece is refused.
        if (!ReadLine(stream, piece, kMaxNumberLineBytes)) break;  // end of the file
        ++line;
        if (piece.empty()) break;
        if (piece.front() == ';') continue;
        std::int16_t v = 0;
        if (!ParseRandomFileLine(piece, v, block.error)) {
            block.count = -1;
            return block;
        }
        values[block.count++] = v;
    }
    return block;
}

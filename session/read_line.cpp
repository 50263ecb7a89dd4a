// Reading one text line, without its LF or CR LF.

#include "session/read_line.h"

bool ReadLine(std::FILE* stream, std::string& line, std::size_t limit) {
    line.clear();
    if (!stream) return false;
    // Byte by byte rather than by pieces of fgets: a NUL inside a line is
    // one of its characters, not its end.
    bool readAny = false;
    ::flockfile(stream);
    for (int c; line.size() < limit && (c = getc_unlocked(stream)) != EOF;) {
        readAny = true;
        if (c == '\n') break;
        line += static_cast<char>(c);
    }
    ::funlockfile(stream);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return readAny;
}

bool NextLine(std::string_view& rest, std::string_view& line) {
    if (rest.empty()) {
        line = {};
        return false;
    }
    const std::size_t lf = rest.find('\n');
    line = rest.substr(0, lf);
    rest.remove_prefix(lf == std::string_view::npos ? rest.size() : lf + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return true;
}

void BlankControlCharacters(std::string& text) {
    for (char& c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < ' ' || u == 0x7F) c = ' ';
    }
}

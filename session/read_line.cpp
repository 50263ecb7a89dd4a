/*
 * Reads a line of any length in pieces of up to 255 characters and strips its LF or CRLF.
 */
#include "session/read_line.h"

#include <cstring>

bool ReadLine(std::FILE* stream, std::string& line) {
    line.clear();
    if (!stream) return false;
    char piece[256];
    bool readAny = false;
    while (std::fgets(piece, sizeof piece, stream)) {
        readAny = true;
        const std::size_t n = std::strlen(piece);
        if (n > 0 && piece[n - 1] == '\n') {
            line.append(piece, n - 1);
            break;
        }
        line.append(piece, n);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return readAny;
}

// An empty line and the end of the file both give an empty string here.
std::string ReadLine(std::FILE* stream) {
    std::string line;
    ReadLine(stream, line);
    return line;
}

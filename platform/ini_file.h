#pragma once
// A settings file in the private-profile text format: "[SECTION]" lines and
// "Key=Value" lines below them. Section and key names match without regard
// to letter case; a written key replaces its value where it stands, a new key
// goes to the end of its section and a new section to the end of the file;
// deleting a key removes its line. Lines the program does not know stay as
// they are. Lines are written with CR LF; CR LF and LF are read.
//
// The file is read once when the object is made, every read and write works
// on that copy, and UpdateFile replaces the file with the result in one
// atomic step: a crash or a full disk leaves either the old file or the
// whole new one, never a part. Each read, write and deletion finds its
// section and key through an index, so saving thousands of keys costs no
// more than writing the text.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

// Section and key names compare with the letters A to Z in either case.
struct ProfileNameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const;
};
struct ProfileNameEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

// The values of one section, read in one pass for a caller that looks up many
// keys of a large section; each key is found as ReadString finds it.
class IniSectionValues {
public:
    // The value without the blanks around it, or null when the key is missing.
    const std::string* Find(std::string_view key) const;

private:
    friend class IniFile;
    std::unordered_map<std::string, std::string, ProfileNameHash, ProfileNameEqual> values_;
};

class IniFile {
public:
    // Reads the file; a missing file counts as an empty one. Anything else
    // that cannot be read (not a regular file, larger than kMaxFileBytes, no
    // permission) also reads as empty, but is never replaced by UpdateFile.
    explicit IniFile(std::string path);
    // A file with this content, not yet on disk (for tests and the fuzzer).
    static IniFile FromText(std::string path, std::string_view text);

    const std::string& Path() const { return path_; }
    // Why an existing file could not be read; empty when it was read or
    // when there is no file yet.
    const std::string& ReadError() const { return readError_; }

    // The format has no bound of its own. A settings file is a few kilobytes,
    // and thousands of address-history keys stay below a megabyte; a larger
    // file is not ours and is not held in memory. UpdateFile never writes a
    // larger file, so that what it wrote is always read back.
    static constexpr std::size_t kMaxFileBytes = std::size_t(8) << 20;

    // At most this many bytes of a value are read, as the profile reader does.
    static constexpr std::size_t kMaxValueBytes = 2047;

    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;

    // The value without the blanks around it; fallback when the key is missing.
    std::string ReadString(std::string_view section, std::string_view key, std::string_view fallback) const;
    // Decimal with an optional sign, or hexadecimal after "0x", "0X" or "$";
    // anything else, or a number beyond 32 bits, gives the fallback.
    std::int32_t ReadInteger(std::string_view section, std::string_view key, std::int32_t fallback) const;
    // As an integer with the fallback as 1 or 0; any non-zero value is true.
    bool ReadBool(std::string_view section, std::string_view key, bool fallback) const;
    // A finite real number with '.' as its decimal point; anything else gives
    // the fallback.
    double ReadFloat(std::string_view section, std::string_view key, double fallback) const;
    // Every key of the section at once; empty when the section is missing.
    IniSectionValues ReadSection(std::string_view section) const;

    // A value is written up to its first line break, so that it cannot add
    // lines of its own to the file.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);
    void WriteBool(std::string_view section, std::string_view key, bool value);
    // General format, up to 15 significant digits, '.' as decimal point.
    void WriteFloat(std::string_view section, std::string_view key, double value);
    void DeleteKey(std::string_view section, std::string_view key);

    // The file's content as UpdateFile would write it.
    std::string Text() const;
    // Writes Text() to a new file beside the target and renames it over the
    // target. False, with the reason, when that failed or when the text is
    // larger than kMaxFileBytes; the file on disk is then unchanged.
    bool UpdateFile(std::string* reason = nullptr) const;

private:
    IniFile() = default;
    void Parse(std::string_view text);
    void Reparse();

    struct Line {
        std::string text;  // without its line break
        std::string eol;   // "\r\n", "\n" or "" for a last line without one
        bool deleted = false;  // left out of the text; its place is kept
    };
    // Where the first line of a key that is not deleted stands, and how many
    // lines of that name are not deleted.
    struct KeyLines {
        std::size_t first = 0;
        std::size_t count = 0;
    };
    struct Section {
        // The header line, then every line up to the next header.
        std::vector<Line> lines;
        // One past the last line that is neither blank nor deleted: a new key
        // goes there. Every key line lies before it.
        std::size_t end = 1;
        std::unordered_map<std::string, KeyLines, ProfileNameHash, ProfileNameEqual> keys;
    };
    Section* FindSection(std::string_view section);
    const Section* FindSection(std::string_view section) const;
    const std::string* FindValue(std::string_view section, std::string_view key) const;
    void AppendSection(std::string_view section, std::string_view keyLine);
    static void AppendKey(Section& s, std::string_view keyLine);

    std::string path_;
    std::vector<Line> preamble_;  // the lines before the first header
    std::vector<Section> sections_;
    // A name that heads several sections finds the first of them.
    std::unordered_map<std::string, std::size_t, ProfileNameHash, ProfileNameEqual> sectionIndex_;
    // A file that exists but could not be read is never replaced: its
    // content would be lost.
    std::string readError_;
};

// The conversions of the value types, exposed for tests.
bool ParseProfileInteger(std::string_view text, std::int32_t& value);
bool ParseProfileFloat(std::string_view text, double& value);
std::string FormatProfileFloat(double value);

}  // namespace platform

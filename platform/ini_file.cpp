// Reading, editing and saving the settings file's sections and keys.

#include "platform/ini_file.h"

#include "platform/open_file.h"
#include "platform/replace_file.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

namespace platform {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Strips spaces and tabs only. The result is a view into the caller's text and lives no longer
// than that text.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Folds ASCII letters only and ignores the locale, so other bytes of a name must match exactly.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

bool Blank(std::string_view line) { return Trim(line).empty(); }

// A line break for a line that gets a line after it.
void EndLine(std::string& eol) {
    if (eol.empty() || eol == "\r") eol = "\r\n";
}

// The name of a section header line, or false for any other line.
bool HeaderName(std::string_view line, std::string_view& name) {
    line = Trim(line);
    if (line.empty() || line.front() != '[') return false;
    line.remove_prefix(1);
    const std::size_t close = line.find(']');
    // Text after the bracket is ignored, and a missing bracket takes the rest of the line: "[ Main
    // ] x" and "[Main" both give "Main".
    name = Trim(close == std::string_view::npos ? line : line.substr(0, close));
    return true;
}

// The key and value of a "Key=Value" line, or false for any other line.
bool KeyValue(std::string_view line, std::string_view& key, std::string_view& value) {
    // The first '=' divides the line, so a value may contain more of them: "a=b=c" is key "a" with
    // value "b=c".
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return false;
    key = Trim(line.substr(0, eq));
    value = Trim(line.substr(eq + 1));
    return true;
}

// Cut to at most max bytes without splitting a UTF-8 sequence.
std::string_view CutValue(std::string_view value, std::size_t max) {
    if (value.size() <= max) return value;
    // value[n] is the first byte left out. While it is a continuation byte the cut would fall
    // inside a character, so it moves back to the lead byte: with max 2047 and a two-byte
    // character at 2046 and 2047, the result has 2046 bytes.
    std::size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(value[n]) & 0xC0) == 0x80) --n;
    return value.substr(0, n);
}

std::string_view OneLine(std::string_view value) {
    const std::size_t cut = value.find_first_of("\r\n");
    return cut == std::string_view::npos ? value : value.substr(0, cut);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::size_t ProfileNameHash::operator()(std::string_view name) const {
    std::size_t h = 14695981039346656037ull;  // FNV-1a
    for (char c : name) h = (h ^ static_cast<unsigned char>(Lower(c))) * 1099511628211ull;
    return h;
}

bool ProfileNameEqual::operator()(std::string_view a, std::string_view b) const { return SameName(a, b); }

// Leaves value untouched when it returns false. At most one sign is taken, and it may stand before
// a hexadecimal number too: "-0x10" is -16.
bool ParseProfileInteger(std::string_view text, std::int32_t& value) {
    text = Trim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    std::int64_t magnitude = 0;
    if (text.starts_with("0x") || text.starts_with("0X") || text.starts_with("$")) {
        text.remove_prefix(text.front() == '$' ? 1 : 2);
        if (text.empty()) return false;
        for (char c : text) {
            const int d = HexDigit(c);
            if (d < 0) return false;
            magnitude = magnitude * 16 + d;
            // Checked after each digit, so the 64-bit sum cannot overflow however long the text
            // is.
            if (magnitude > 0xFFFFFFFFLL) return false;
        }
        // Eight hexadecimal digits are a 32-bit pattern: $FFFFFFFF is -1.
        auto bits = static_cast<std::uint32_t>(magnitude);
        // Negating as unsigned wraps around by definition, where a signed negation could overflow.
        if (negative) bits = 0u - bits;
        value = static_cast<std::int32_t>(bits);
        return true;
    }
    if (text.empty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        magnitude = magnitude * 10 + (c - '0');
        // Lets 2147483648 through because "-2147483648" is valid; without a minus sign the check
        // after the loop refuses it.
        if (magnitude > 2147483648LL) return false;
    }
    if (negative) magnitude = -magnitude;
    if (magnitude > 2147483647LL) return false;
    value = static_cast<std::int32_t>(magnitude);
    return true;
}

bool ParseProfileFloat(std::string_view text, double& value) {
    text = Trim(text);
    // from_chars takes no '+', the profile format does; one sign only.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        // from_chars would accept the minus sign itself and read "+-1" as -1.
        if (!text.empty() && text.front() == '-') return false;
    }
    double parsed = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed, std::chars_format::general);
    // Text left over, as in "1.5x", is refused. from_chars also reads "inf" and "nan", which the
    // isfinite test keeps out.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(parsed)) return false;
    value = parsed;
    return true;
}

// Fifteen digits hide binary rounding: 0.1 + 0.2 is written as "0.3". The last bits of a value may
// therefore not survive a write and a read.
std::string FormatProfileFloat(double value) {
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    if (ec != std::errc()) return "0";
    return std::string(buffer, end);
}

IniFile::IniFile(std::string path) : path_(std::move(path)) {
    std::string text;
    std::string reason;
    if (ReadWholeFile(path_, kMaxFileBytes, text, &reason)) {
        Parse(text);
    } else if (errno != ENOENT) {
        readError_ = reason;  // no file yet is no error
    }
}

IniFile IniFile::FromText(std::string path, std::string_view text) {
    IniFile file;
    file.path_ = std::move(path);
    file.Parse(text);
    return file;
}

void IniFile::Parse(std::string_view text) {
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        std::string_view line = lf == std::string_view::npos ? text : text.substr(0, lf);
        std::string eol = lf == std::string_view::npos ? "" : "\n";
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
            eol = lf == std::string_view::npos ? "\r" : "\r\n";
        }
        text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);

        std::string_view name, value;
        if (HeaderName(line, name)) {
            sectionIndex_.try_emplace(std::string(name), sections_.size());
            sections_.emplace_back().lines.push_back(Line{std::string(line), eol});
            continue;
        }
        if (sections_.empty()) {
            preamble_.push_back(Line{std::string(line), eol});
            continue;
        }
        Section& s = sections_.back();
        s.lines.push_back(Line{std::string(line), eol});
        if (Blank(line)) continue;
        s.end = s.lines.size();
        if (KeyValue(line, name, value)) {
            ++s.keys.try_emplace(std::string(name), KeyLines{s.lines.size() - 1, 0}).first->second.count;
        }
    }
}

void IniFile::Reparse() {
    const std::string text = Text();
    preamble_.clear();
    sections_.clear();
    sectionIndex_.clear();
    Parse(text);
}

IniFile::Section* IniFile::FindSection(std::string_view section) {
    const auto at = sectionIndex_.find(section);
    return at == sectionIndex_.end() ? nullptr : &sections_[at->second];
}

const IniFile::Section* IniFile::FindSection(std::string_view section) const {
    return const_cast<IniFile*>(this)->FindSection(section);
}

const std::string* IniFile::FindValue(std::string_view section, std::string_view key) const {
    const Section* s = FindSection(section);
    if (!s) return nullptr;
    const auto at = s->keys.find(key);
    return at == s->keys.end() ? nullptr : &s->lines[at->second.first].text;
}

bool IniFile::SectionExists(std::string_view section) const { return FindSection(section) != nullptr; }

bool IniFile::ValueExists(std::string_view section, std::string_view key) const {
    return FindValue(section, key) != nullptr;
}

// A key with nothing after its '=' exists, so it gives an empty string and not the fallback.
std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view fallback) const {
    const std::string* line = FindValue(section, key);
    if (!line) return std::string(fallback);
    std::string_view name, value;
    KeyValue(*line, name, value);
    return std::string(CutValue(value, kMaxValueBytes));
}

std::int32_t IniFile::ReadInteger(std::string_view section, std::string_view key, std::int32_t fallback) const {
    std::int32_t value = fallback;
    // A missing key reads as "", which does not parse, so it takes the same way to the fallback as
    // a malformed number.
    return ParseProfileInteger(ReadString(section, key, ""), value) ? value : fallback;
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool fallback) const {
    // Words such as "true" are not integers and give the fallback.
    return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

double IniFile::ReadFloat(std::string_view section, std::string_view key, double fallback) const {
    double value = fallback;
    return ParseProfileFloat(ReadString(section, key, ""), value) ? value : fallback;
}

const std::string* IniSectionValues::Find(std::string_view key) const {
    const auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

IniSectionValues IniFile::ReadSection(std::string_view section) const {
    IniSectionValues result;
    const Section* s = FindSection(section);
    if (!s) return result;
    std::string_view name, value;
    for (const auto& [key, lines] : s->keys) {
        KeyValue(s->lines[lines.first].text, name, value);
        result.values_.emplace(key, CutValue(value, kMaxValueBytes));
    }
    return result;
}

void IniFile::AppendKey(Section& s, std::string_view keyLine) {
    // The line before may be the file's last one, without a line break.
    EndLine(s.lines[s.end - 1].eol);
    // Only blank and deleted lines follow the end; the deleted ones go now,
    // so that the insertion moves no more than the blank lines.
    const auto from = s.lines.begin() + static_cast<std::ptrdiff_t>(s.end);
    s.lines.erase(std::remove_if(from, s.lines.end(), [](const Line& l) { return l.deleted; }), s.lines.end());
    s.lines.insert(s.lines.begin() + static_cast<std::ptrdiff_t>(s.end), Line{std::string(keyLine), "\r\n"});
    // Indexed by the name as a later reading of the line finds it.
    std::string_view name, value;
    KeyValue(keyLine, name, value);
    ++s.keys.try_emplace(std::string(name), KeyLines{s.end, 0}).first->second.count;
    ++s.end;
}

void IniFile::AppendSection(std::string_view section, std::string_view keyLine) {
    std::vector<Line>* last = sections_.empty() ? &preamble_ : &sections_.back().lines;
    // Deleted lines at the very end hold no key: they go, and the file's
    // last line is the one before them.
    if (!sections_.empty())
        while (last->back().deleted) last->pop_back();
    if (!last->empty()) {
        EndLine(last->back().eol);
        if (!Blank(last->back().text)) last->push_back(Line{"", "\r\n"});
    }
    Section& s = sections_.emplace_back();
    s.lines.push_back(Line{"[" + std::string(section) + "]", "\r\n"});
    s.lines.push_back(Line{std::string(keyLine), "\r\n"});
    s.end = 2;
    // Both indexed by the names as a later reading of the lines finds them.
    std::string_view name, value;
    HeaderName(s.lines[0].text, name);
    sectionIndex_.try_emplace(std::string(name), sections_.size() - 1);
    KeyValue(s.lines[1].text, name, value);
    s.keys.try_emplace(std::string(name), KeyLines{1, 1});
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    value = OneLine(value);
    Section* s = FindSection(section);
    if (s) {
        if (const auto at = s->keys.find(key); at != s->keys.end()) {
            std::string& line = s->lines[at->second.first].text;
            std::string_view name, old;
            KeyValue(line, name, old);
            // An unchanged value leaves its line exactly as it was written.
            if (old != value) line = std::string(name) + "=" + std::string(value);
            return;
        }
    }
    const std::string keyLine = std::string(key) + "=" + std::string(value);
    if (s) {
        AppendKey(*s, keyLine);
    } else {
        AppendSection(section, keyLine);
    }
    // A key named like a header makes its line one: the file then reads as
    // one section more, as it will at the next start.
    std::string_view header;
    if (HeaderName(keyLine, header)) Reparse();
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
    WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void IniFile::WriteFloat(std::string_view section, std::string_view key, double value) {
    WriteString(section, key, FormatProfileFloat(value));
}

void IniFile::DeleteKey(std::string_view section, std::string_view key) {
    Section* s = FindSection(section);
    if (!s) return;
    const auto at = s->keys.find(key);
    if (at == s->keys.end()) return;
    const std::size_t deleted = at->second.first;
    s->lines[deleted].deleted = true;
    s->lines[deleted].text.clear();
    // A later line of the same name counts from now on.
    if (--at->second.count == 0) {
        s->keys.erase(at);
    } else {
        std::string_view name, value;
        std::size_t next = deleted + 1;
        while (next < s->end &&
               (s->lines[next].deleted || !KeyValue(s->lines[next].text, name, value) || !SameName(name, key)))
            ++next;
        at->second.first = next;
    }
    if (deleted + 1 == s->end)
        while (s->end > 1 && (s->lines[s->end - 1].deleted || Blank(s->lines[s->end - 1].text))) --s->end;
}

std::string IniFile::Text() const {
    std::size_t size = 0;
    const auto measure = [&](const std::vector<Line>& lines) {
        for (const Line& line : lines) size += line.text.size() + line.eol.size();
    };
    measure(preamble_);
    for (const Section& s : sections_) measure(s.lines);
    std::string text;
    text.reserve(size);
    const auto append = [&](const std::vector<Line>& lines) {
        for (const Line& line : lines)
            if (!line.deleted) {
                text += line.text;
                text += line.eol;
            }
    };
    append(preamble_);
    for (const Section& s : sections_) append(s.lines);
    return text;
}

bool IniFile::UpdateFile(std::string* reason) const {
    std::string why = readError_;
    if (why.empty()) {
        const std::string text = Text();
        if (text.size() > kMaxFileBytes) {
            why = "the settings would be larger than " + std::to_string(kMaxFileBytes) +
                  " bytes, which could not be read back";
        } else {
            const auto status = ReplaceFile(path_, [&](std::FILE* f) {
                return std::fwrite(text.data(), 1, text.size(), f) == text.size();
            });
            if (status == ReplaceStatus::Ok) return true;
            why = std::strerror(errno);
        }
    }
    if (reason) *reason = why;
    return false;
}

}  // namespace platform

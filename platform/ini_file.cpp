// Reading, editing and saving the settings file's sections and keys.

#include "platform/ini_file.h"

#include "platform/open_file.h"
#include "platform/replace_file.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

namespace platform {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

std::string LowerName(std::string_view name) {
    std::string lower(name);
    for (char& c : lower) c = Lower(c);
    return lower;
}

// The name of a section header line, or false for any other line.
bool HeaderName(std::string_view line, std::string_view& name) {
    line = Trim(line);
    if (line.empty() || line.front() != '[') return false;
    line.remove_prefix(1);
    const std::size_t close = line.find(']');
    name = Trim(close == std::string_view::npos ? line : line.substr(0, close));
    return true;
}

// The key and value of a "Key=Value" line, or false for any other line.
bool KeyValue(std::string_view line, std::string_view& key, std::string_view& value) {
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return false;
    key = Trim(line.substr(0, eq));
    value = Trim(line.substr(eq + 1));
    return true;
}

// Cut to at most max bytes without splitting a UTF-8 sequence.
std::string_view CutValue(std::string_view value, std::size_t max) {
    if (value.size() <= max) return value;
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
            if (magnitude > 0xFFFFFFFFLL) return false;
        }
        // Eight hexadecimal digits are a 32-bit pattern: $FFFFFFFF is -1.
        auto bits = static_cast<std::uint32_t>(magnitude);
        if (negative) bits = 0u - bits;
        value = static_cast<std::int32_t>(bits);
        return true;
    }
    if (text.empty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        magnitude = magnitude * 10 + (c - '0');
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
        if (!text.empty() && text.front() == '-') return false;
    }
    double parsed = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed, std::chars_format::general);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(parsed)) return false;
    value = parsed;
    return true;
}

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
        lines_.push_back(Line{std::string(line), eol});
        text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
    }
}

IniFile::SectionSpan IniFile::FindSection(std::string_view section) const {
    SectionSpan span;
    std::string_view name;
    std::size_t i = 0;
    for (; i < lines_.size(); ++i)
        if (HeaderName(lines_[i].text, name) && SameName(name, section)) break;
    if (i == lines_.size()) return span;
    span.found = true;
    span.header = i;
    span.end = i + 1;
    for (std::size_t j = i + 1; j < lines_.size() && !HeaderName(lines_[j].text, name); ++j)
        if (!Trim(lines_[j].text).empty()) span.end = j + 1;
    return span;
}

std::size_t IniFile::FindKey(const SectionSpan& span, std::string_view key) const {
    if (!span.found) return std::string::npos;
    std::string_view name, value;
    for (std::size_t j = span.header + 1; j < span.end; ++j)
        if (KeyValue(lines_[j].text, name, value) && SameName(name, key)) return j;
    return std::string::npos;
}

const std::string* IniFile::FindValue(std::string_view section, std::string_view key) const {
    const std::size_t at = FindKey(FindSection(section), key);
    return at == std::string::npos ? nullptr : &lines_[at].text;
}

bool IniFile::SectionExists(std::string_view section) const { return FindSection(section).found; }

bool IniFile::ValueExists(std::string_view section, std::string_view key) const {
    return FindValue(section, key) != nullptr;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view fallback) const {
    const std::string* line = FindValue(section, key);
    if (!line) return std::string(fallback);
    std::string_view name, value;
    KeyValue(*line, name, value);
    return std::string(CutValue(value, kMaxValueBytes));
}

std::int32_t IniFile::ReadInteger(std::string_view section, std::string_view key, std::int32_t fallback) const {
    std::int32_t value = fallback;
    return ParseProfileInteger(ReadString(section, key, ""), value) ? value : fallback;
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool fallback) const {
    return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

double IniFile::ReadFloat(std::string_view section, std::string_view key, double fallback) const {
    double value = fallback;
    return ParseProfileFloat(ReadString(section, key, ""), value) ? value : fallback;
}

const std::string* IniSectionValues::Find(std::string_view key) const {
    const auto it = values_.find(LowerName(key));
    return it == values_.end() ? nullptr : &it->second;
}

IniSectionValues IniFile::ReadSection(std::string_view section) const {
    IniSectionValues result;
    const SectionSpan span = FindSection(section);
    if (!span.found) return result;
    std::string_view name, value;
    for (std::size_t j = span.header + 1; j < span.end; ++j)
        if (KeyValue(lines_[j].text, name, value))
            // The first of a repeated key counts, as for a single read.
            result.values_.try_emplace(LowerName(name), CutValue(value, kMaxValueBytes));
    return result;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    value = OneLine(value);
    SectionSpan span = FindSection(section);
    if (!span.found) {
        if (!lines_.empty()) {
            if (lines_.back().eol.empty() || lines_.back().eol == "\r") lines_.back().eol = "\r\n";
            if (!Trim(lines_.back().text).empty()) lines_.push_back(Line{"", "\r\n"});
        }
        lines_.push_back(Line{"[" + std::string(section) + "]", "\r\n"});
        lines_.push_back(Line{std::string(key) + "=" + std::string(value), "\r\n"});
        return;
    }
    const std::size_t at = FindKey(span, key);
    if (at != std::string::npos) {
        std::string_view name, old;
        KeyValue(lines_[at].text, name, old);
        // An unchanged value leaves its line exactly as it was written.
        if (old == value) return;
        lines_[at].text = std::string(name) + "=" + std::string(value);
        return;
    }
    // The line before the insertion point may be the file's last one,
    // without a line break.
    Line& before = lines_[span.end - 1];
    if (before.eol.empty() || before.eol == "\r") before.eol = "\r\n";
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(span.end),
                  Line{std::string(key) + "=" + std::string(value), "\r\n"});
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
    const std::size_t at = FindKey(FindSection(section), key);
    if (at == std::string::npos) return;
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(at));
}

std::string IniFile::Text() const {
    std::string text;
    for (const Line& line : lines_) {
        text += line.text;
        text += line.eol;
    }
    return text;
}

bool IniFile::UpdateFile(std::string* error) const {
    std::string reason = readError_;
    if (reason.empty()) {
        const std::string text = Text();
        const auto status = ReplaceFile(path_, [&](std::FILE* f) {
            return std::fwrite(text.data(), 1, text.size(), f) == text.size();
        });
        if (status == ReplaceStatus::Ok) return true;
        reason = std::strerror(errno);
    }
    if (error) *error = "Unable to write to \"" + path_ + "\": " + reason;
    return false;
}

}  // namespace platform

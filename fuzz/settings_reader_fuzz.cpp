// Any bytes must read as a settings file without a crash or a hang, and a
// value written into it must read back as written, also after the text is
// parsed again; the lines the writes did not touch must stay. The input's
// first line, as the value of a key, must read as the format's rules say:
// an integer in decimal with an optional sign, or in hexadecimal after
// "0x", "0X" or "$" as a 32-bit pattern that a minus sign negates.

#include "platform/ini_file.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "settings file: %s\n", what);
        std::abort();
    }
}

bool AllOf(std::string_view s, const char* digits) {
    return !s.empty() && s.find_first_not_of(digits) == std::string_view::npos;
}

// The integer that a value gives, decided here on its own; false where it
// gives the fallback.
bool ExpectedInteger(std::string_view v, std::int32_t& value) {
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
    bool negative = false;
    if (!v.empty() && (v.front() == '-' || v.front() == '+')) {
        negative = v.front() == '-';
        v.remove_prefix(1);
    }
    if (v.starts_with("0x") || v.starts_with("0X") || v.starts_with("$")) {
        v.remove_prefix(v.front() == '$' ? 1 : 2);
        if (!AllOf(v, "0123456789abcdefABCDEF")) return false;
        while (v.size() > 1 && v.front() == '0') v.remove_prefix(1);
        if (v.size() > 8) return false;
        const std::uint32_t bits = std::uint32_t(std::strtoul(std::string(v).c_str(), nullptr, 16));
        value = std::int32_t(negative ? 0u - bits : bits);
        return true;
    }
    if (!AllOf(v, "0123456789")) return false;
    while (v.size() > 1 && v.front() == '0') v.remove_prefix(1);
    if (v.size() > 10) return false;
    const long long magnitude = std::strtoll(std::string(v).c_str(), nullptr, 10);
    const long long signedValue = negative ? -magnitude : magnitude;
    if (signedValue < INT32_MIN || signedValue > INT32_MAX) return false;
    value = std::int32_t(signedValue);
    return true;
}

void CheckKnownReading(std::string_view input) {
    const std::string_view value = input.substr(0, std::min(input.find_first_of("\r\n"), std::size_t(64)));
    const platform::IniFile ini = platform::IniFile::FromText(
        "/nonexistent/tromvale.ini", "[SEGMENTS]\r\nSegmentDuration=" + std::string(value) + "\r\n");
    std::int32_t expected = 0;
    const bool converts = ExpectedInteger(value, expected);
    const std::int32_t got = ini.ReadInteger("SEGMENTS", "SegmentDuration", 7);
    Check(converts ? got == expected : got == 7, "integer of a value");
    Check(ini.ReadBool("SEGMENTS", "SegmentDuration", true) == (converts ? expected != 0 : true), "boolean of a value");
}

constexpr const char* kSections[] = {"SEGMENTS", "randomsource", "PROGRAM"};
constexpr const char* kKeys[] = {"SegmentDuration", "RANDOMSOURCEHTTP1", "FractalGrowthConstant", "x"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CheckKnownReading(text);
    platform::IniFile ini = platform::IniFile::FromText("/nonexistent/tromvale.ini", text);
    for (const char* s : kSections)
        for (const char* k : kKeys) {
            const std::int32_t i = ini.ReadInteger(s, k, 7);
            const bool b = ini.ReadBool(s, k, true);
            const double f = ini.ReadFloat(s, k, 3.8);
            const std::string v = ini.ReadString(s, k, "");
            Check(v.size() <= platform::IniFile::kMaxValueBytes, "value longer than a value may be read");
            Check(ini.ValueExists(s, k) || (i == 7 && b && f == 3.8 && v.empty()), "missing key without default");
        }
    // The history loop of a save: deleting until a number is missing ends.
    for (int n = 1; ini.ValueExists("RANDOMSOURCE", "RandomSourceHttp" + std::to_string(n)); ++n)
        ini.DeleteKey("RANDOMSOURCE", "RandomSourceHttp" + std::to_string(n));

    // The value written is taken from the input, so it may hold anything.
    const std::string value(text.substr(0, std::min<std::size_t>(text.size(), 64)));
    ini.WriteString("SEGMENTS", "SegmentDuration", value);
    ini.WriteInteger("PROGRAM", "WindowPosLeft", -123);
    ini.WriteFloat("RANDOMSOURCE", "FractalGrowthConstant", 3.8);
    const platform::IniFile again = platform::IniFile::FromText("/nonexistent/tromvale.ini", ini.Text());
    std::string_view expected = value;
    expected = expected.substr(0, expected.find_first_of("\r\n"));
    while (!expected.empty() && (expected.front() == ' ' || expected.front() == '\t')) expected.remove_prefix(1);
    while (!expected.empty() && (expected.back() == ' ' || expected.back() == '\t')) expected.remove_suffix(1);
    const platform::IniFile& written = ini;
    for (const platform::IniFile* file : {&written, &again}) {
        Check(file->ReadString("segments", "segmentduration", "?") == expected, "written string");
        Check(file->ReadInteger("program", "windowposleft", 0) == -123, "written integer");
        Check(file->ReadFloat("RandomSource", "fractalgrowthconstant", 0) == 3.8, "written real");
    }
    Check(again.Text() == ini.Text(), "text changed by a second parse");
    return 0;
}

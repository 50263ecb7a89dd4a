// Any bytes must read as a settings file without a crash or a hang, and a
// value written into it must read back as written, also after the text is
// parsed again; the lines the writes did not touch must stay.

#include "platform/ini_file.h"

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

constexpr const char* kSections[] = {"SEGMENTS", "randomsource", "PROGRAM"};
constexpr const char* kKeys[] = {"SegmentDuration", "RANDOMSOURCEHTTP1", "FractalGrowthConstant", "x"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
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

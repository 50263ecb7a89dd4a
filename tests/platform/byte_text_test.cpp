// Names as bytes and back: what the program reads as a file name or a
// settings value comes back as the very same bytes.

#include "platform/byte_text.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QUrl>

#include <filesystem>

namespace {

using namespace std::string_literals;

// Builds the string unit by unit, because decoding from UTF-8 cannot yield the lone surrogates
// that these tests need.
QString Units(std::initializer_list<char16_t> units) {
    QString s;
    for (char16_t u : units) s += QChar(u);
    return s;
}

// A byte that is not part of valid UTF-8 becomes the single unit 0xDC00 plus the byte, so E9 gives
// DCE9. In C3 A4 A4 the first two bytes form U+00E4 and the stray A4 becomes DCA4. The encoded
// surrogate ED B3 A9 must be escaped byte by byte: decoded, it would be DCE9 and come back as the
// single byte E9.
TEST(ByteText, ValidUtf8IsDecodedAndEveryOtherByteEscaped) {
    struct Case {
        // A std::string carries its length, so the row with a zero byte in the middle is compared
        // in full.
        std::string bytes;
        QString text;
    } cases[] = {
        {"", ""},
        {"/data/voices.wav", "/data/voices.wav"},
        {"/home/u/Kl\xC3\xA4nge", QString::fromUtf8("/home/u/Kl\u00E4nge")},
        {"\xF0\x9F\x8E\xA7 \xE2\x82\xAC", QString::fromUtf8("\U0001F3A7 \u20AC")},
        // Latin-1 and Windows names.
        {"r\xE9sum\xE9.wav", Units({'r', 0xDCE9, 's', 'u', 'm', 0xDCE9, '.', 'w', 'a', 'v'})},
        {"m\xFCller", Units({'m', 0xDCFC, 'l', 'l', 'e', 'r'})},
        {"\x80\xFF", Units({0xDC80, 0xDCFF})},
        // A sequence cut short, an overlong form, an encoded surrogate and a
        // code point beyond U+10FFFF are bytes, one escape each.
        {"\xE2\x82", Units({0xDCE2, 0xDC82})},
        {"\xC0\xAF", Units({0xDCC0, 0xDCAF})},
        {"\xED\xB3\xA9", Units({0xDCED, 0xDCB3, 0xDCA9})},
        {"\xF4\x90\x80\x80", Units({0xDCF4, 0xDC90, 0xDC80, 0xDC80})},
        {"\xC3\xA4\xA4", Units({0xE4, 0xDCA4})},
        {"a\0b"s, Units({'a', 0, 'b'})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const QString text = platform::TextFromBytes(c.bytes);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(platform::BytesFromText(text), c.bytes);
        // The expected answer is worked out without the tested code: Qt's decoder puts U+FFFD in
        // place of invalid bytes, so the bytes differ after a round trip through Qt exactly when
        // these rows hold something other than UTF-8.
        EXPECT_EQ(platform::HoldsRawBytes(text), QString::fromUtf8(c.bytes.data(), c.bytes.size()).toUtf8() !=
                                                     QByteArray(c.bytes.data(), qsizetype(c.bytes.size())));
    }
}

// Every byte pair and a sample of longer sequences come back unchanged.
TEST(ByteText, EveryShortByteSequenceComesBack) {
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) {
            // The third byte is forced into 80 to BF, so that lead bytes can find a full sequence.
            // For a = E2 and b = 82 it is A0: E2 82 A0 decodes as one character and the last 82 is
            // left as a stray byte. ASSERT ends the test at the first mismatch instead of
            // reporting thousands.
            const std::string bytes{char(a), char(b), char(0x80 | ((a ^ b) & 0x3F)), char(b)};
            ASSERT_EQ(platform::BytesFromText(platform::TextFromBytes(bytes)), bytes) << a << ' ' << b;
        }
}

// The headphone character is stored as the pair D83C DFA7, and its second half must not be taken
// for an escaped byte. Escapes run from DC80 to DCFF, so the lone DC10 below is not one either.
TEST(ByteText, TextsTypedByTheUserAreWrittenAsUtf8) {
    const QString typed = QString::fromUtf8("Gr\u00FC\u00DFe \U0001F3A7");
    EXPECT_EQ(platform::BytesFromText(typed), typed.toUtf8().toStdString());
    EXPECT_FALSE(platform::HoldsRawBytes(typed));
    // Lone surrogates that no file name gives are written as U+FFFD.
    EXPECT_EQ(platform::BytesFromText(Units({'x', 0xD800, 'y', 0xDC10})), "x\xEF\xBF\xBDy\xEF\xBF\xBD");
}

TEST(ByteText, FilesAndFoldersAreFoundByTheirBytes) {
    testing_support::TempDir dir;
    // Needs a file system that accepts arbitrary bytes in names, as the usual Linux ones do; where
    // names must be UTF-8, create_directory throws.
    const std::filesystem::path folder = dir.path() / "m\xFCller";
    std::filesystem::create_directory(folder);
    testing_support::WriteBytes(folder / "r\xE9sum\xE9.wav", "x");
    const QString folderName = platform::TextFromBytes(folder.string());
    const QString fileName = platform::TextFromBytes((folder / "r\xE9sum\xE9.wav").string());
    // The two questions exclude each other: a folder is not a file and the reverse. A missing
    // entry and an empty name are neither.
    EXPECT_TRUE(platform::IsFolder(folderName));
    EXPECT_FALSE(platform::IsFile(folderName));
    EXPECT_TRUE(platform::IsFile(fileName));
    EXPECT_FALSE(platform::IsFolder(fileName));
    EXPECT_FALSE(platform::IsFile(folderName + "/other.wav"));
    EXPECT_FALSE(platform::IsFile(QString()));
    EXPECT_FALSE(platform::IsFolder(QString()));
}

// The path is cut back to the part before the first folder whose name holds escaped bytes, even
// when later parts are plain, as with sub. The slash at the end stays, so /data/a/ is the start
// for a bad folder inside it. A relative name that is bad from its first part leaves an empty
// text.
TEST(ByteText, FileDialogsStartInTheNearestFolderQtCanName) {
    struct Case {
        std::string folder;
        std::string start;
    } cases[] = {
        {"/data/sounds/", "/data/sounds/"},
        {"/data/Kl\xC3\xA4nge/", "/data/Kl\xC3\xA4nge/"},
        {"/data/m\xFCller/", "/data/"},
        {"/data/m\xFCller/sub/r\xE9sum\xE9/", "/data/"},
        {"/data/a/m\xFCller", "/data/a/"},
        {"m\xFCller/", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::BytesFromText(platform::FolderQtCanName(platform::TextFromBytes(c.folder))), c.start)
            << c.folder;
}

// U+FFFD stands for one byte that Qt could not decode, so the real name has to be looked up on
// disk, folder by folder. Parts found so far are kept: new.wav does not exist, yet its folder is
// resolved. For the two names that look alike, the folder is resolved and the last part stays as
// shown. With no match at all the name comes back unchanged.
TEST(ByteText, NamesQtShowsWithReplacementCharactersAreFoundAgain) {
    testing_support::TempDir dir;
    const std::filesystem::path folder = dir.path() / "m\xFCller";
    std::filesystem::create_directories(folder / "sub");
    testing_support::WriteBytes(folder / "sub" / "r\xE9sum\xE9.wav", "x");
    // Two names that Qt shows alike: neither is taken.
    testing_support::WriteBytes(folder / "a\xE9.wav", "x");
    testing_support::WriteBytes(folder / "a\xE8.wav", "x");
    const std::string base = dir.path().string();
    struct Case {
        std::string shownBytes;  // as Qt names it, U+FFFD written in UTF-8
        std::string found;
    } cases[] = {
        {base + "/m\uFFFDller/sub/r\uFFFDsum\uFFFD.wav", (folder / "sub" / "r\xE9sum\xE9.wav").string()},
        {base + "/m\uFFFDller/sub/new.wav", (folder / "sub" / "new.wav").string()},
        {base + "/m\uFFFDller/a\uFFFD.wav", (folder / "a\uFFFD.wav").string()},
        {base + "/plain.wav", base + "/plain.wav"},
        {base + "/gone\uFFFD/x.wav", base + "/gone\uFFFD/x.wav"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::BytesFromText(platform::FindNameQtShows(QString::fromUtf8(c.shownBytes))), c.found)
            << c.shownBytes;
}

// The percent codes are turned into bytes first and into text afterwards, so %FC ends as an
// escaped byte while %C3%A4 becomes one character. Qt's own full decoding would put U+FFFD for %FC
// and lose the byte.
TEST(ByteText, DroppedFileAddressesKeepTheirBytes) {
    struct Case {
        const char* address;
        std::string bytes;
    } cases[] = {
        {"file:///data/m%FCller/r%E9sum%E9.wav", "/data/m\xFCller/r\xE9sum\xE9.wav"},
        {"file:///data/Kl%C3%A4nge/a%20b.wav", "/data/Kl\xC3\xA4nge/a b.wav"},
        {"file:///data/plain.wav", "/data/plain.wav"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::BytesFromText(platform::FileNameOfUrl(QUrl(QString::fromLatin1(c.address)))), c.bytes)
            << c.address;
}

// The result is the longest start of at most max bytes that splits no valid sequence. The euro
// sign takes three bytes, so after "ab" a limit of 4 still gives "ab" and a limit of 5 takes it
// whole. Stepping back over trailing bytes must not go too far: in a row of stray 80 bytes a limit
// of 3 keeps three.
TEST(ByteText, ACutNeverEndsInsideACharacter) {
    struct Case {
        std::string bytes;
        std::size_t max;
        std::string start;
    } cases[] = {
        {"abc", 5, "abc"},
        {"abc", 3, "abc"},
        {"abcdef", 4, "abcd"},
        {"", 0, ""},
        {"abc", 0, ""},
        // A sequence that the cut would split is left out whole.
        {"a\xC3\xA4", 2, "a"},
        {"a\xC3\xA4", 3, "a\xC3\xA4"},
        {"ab\xE2\x82\xAC", 3, "ab"},
        {"ab\xE2\x82\xAC", 4, "ab"},
        {"ab\xE2\x82\xAC!", 5, "ab\xE2\x82\xAC"},
        {"a\xF0\x9F\x8E\xA7", 2, "a"},
        {"a\xF0\x9F\x8E\xA7", 4, "a"},
        {"a\xF0\x9F\x8E\xA7z", 5, "a\xF0\x9F\x8E\xA7"},
        // Bytes that are no UTF-8 stand alone and are cut anywhere.
        {"r\xE9sum\xE9", 2, "r\xE9"},
        {"\xE2\x82x", 1, "\xE2"},
        {"\x80\x80\x80\x80\x80", 3, "\x80\x80\x80"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::CutAtCharacter(c.bytes, c.max), c.start) << c.bytes << " at " << c.max;
}

TEST(ByteText, ALongTextKeepsItsStartAndEndAroundAnEllipsis) {
    const QString ellipsis(QChar(0x2026));
    const QString pair = QString::fromUtf8("\U0001F3A7");
    struct Case {
        QString text;
        // Counted in UTF-16 units, with the ellipsis included. The rest is split in halves and the
        // odd unit goes to the end: 6 leaves 5, two in front and three behind.
        qsizetype max;
        QString shown;
    } cases[] = {
        {"abcdef", 6, "abcdef"},
        {"abcdefg", 5, "ab" + ellipsis + "fg"},
        {"abcdefgh", 6, "ab" + ellipsis + "fgh"},
        {"abc", 1, ellipsis},
        {"abc", 0, ""},
        // A surrogate pair stays whole on either side: the part keeps one
        // unit less, never half a character.
        {"a" + pair + "xyz" + pair + "b", 6, "a" + ellipsis + pair + "b"},
        {"ab" + pair + "xyz" + pair + "b", 8, "ab" + ellipsis + "z" + pair + "b"},
        {"abcdef" + pair + "b", 4, "a" + ellipsis + "b"},
        // An escaped byte is a character of its own.
        {Units({'a', 0xDCE9, 'b', 'c', 'd', 'e', 0xDCE9}), 5, Units({'a', 0xDCE9, 0x2026, 'e', 0xDCE9})},
    };
    for (const Case& c : cases) {
        const QString shown = platform::ElideMiddle(c.text, c.max);
        EXPECT_EQ(shown, c.shown) << c.text.toStdString() << " in " << c.max;
        // A result may be shorter than the limit. In the row with limit 6 the front half of two
        // units would split the pair, so it shrinks to "a" and five units remain in all.
        EXPECT_LE(shown.size(), c.max);
    }

    // Lines are elided each on its own; short ones and the breaks stay.
    const QString path = "/" + QString(5000, 'd') + "/voices.wav";
    // Four lines: one far too long, one short, one empty and one of 30 characters. The limit of
    // 100 is for each line and not for the whole text.
    const QString text = "Can't open WAV file '" + path + "'.\nShort line.\n\n" + QString(30, 'x');
    const QString shown = platform::ElideLongLines(text, 100);
    const QStringList lines = shown.split('\n');
    // ASSERT, because the checks below index into the list and would run past its end if a break
    // were lost.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0].size(), 100);
    EXPECT_TRUE(lines[0].startsWith("Can't open WAV file '/ddd"));
    // The end of the long line survives, so the file name can still be read in a message with a
    // very long path.
    EXPECT_TRUE(lines[0].endsWith("ddd/voices.wav'."));
    EXPECT_EQ(lines[1], "Short line.");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], QString(30, 'x'));
    // "two" is exactly at the limit and stays, while "lines" keeps one character on either side of
    // the ellipsis.
    EXPECT_EQ(platform::ElideLongLines("two\nlines", 3), "two\nl" + ellipsis + "s");
}

// A zero width space, which draws nothing but allows a line break, goes in after every fourth
// character of a run, provided more of the run follows: "abcd" gets none and "abcde" gets one.
// Blanks, line breaks and a zero width space already present start the count anew, so "ab cdefgh"
// is broken after the f. The clef counts as one character and its two units stay together.
TEST(ByteText, LongRunsGetPlacesToWrapAndNothingElseChanges) {
    const QString zw(QChar(0x200B));
    const QString clef = QString::fromUtf8("\xF0\x9D\x84\x9E");  // one character, two UTF-16 units
    const struct {
        QString text;
        QString shown;
    } cases[] = {
        {"", ""},
        {"tiny word stay", "tiny word stay"},
        {"abcd", "abcd"},
        {"abcde", "abcd" + zw + "e"},
        {"abcdefghij", "abcd" + zw + "efgh" + zw + "ij"},
        {"ab cdefgh\nijklm", "ab cdef" + zw + "gh\nijkl" + zw + "m"},
        {"abc" + clef + "d", "abc" + clef + zw + "d"},
        {"abcd" + zw + "efgh", "abcd" + zw + "efgh"},
    };
    for (const auto& c : cases) {
        const QString shown = platform::BreakLongRuns(c.text, 4);
        EXPECT_EQ(shown, c.shown) << c.text.toStdString();
        QString back = shown;
        // Taking the marks out must give back the input. The row that brings its own mark is left
        // out, since remove would take that one away too.
        if (!c.text.contains(zw)) EXPECT_EQ(back.remove(zw), c.text);
    }
}

}  // namespace

// File names and setting values as bytes: the conversion to and from text that keeps non-UTF-8 bytes.

#include "platform/byte_text.h"

#include <QFile>
#include <QStringList>
#include <QUrl>

#include <dirent.h>
#include <sys/stat.h>

namespace platform {
namespace {

// Carries file names between bytes and QString without loss, and shortens texts for display.
// SequenceLength decides what counts as valid UTF-8; TextFromBytes decodes that and escapes each
// other byte as this base plus the byte, and BytesFromText undoes both. The file checks turn a
// path back into bytes before they call the system, so they also reach names that Qt cannot
// express. FindNameQtShows works the other way round, searching folders for the entry behind a
// name that Qt has already damaged.
constexpr char16_t kEscapeBase = 0xDC00;

bool Continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the valid UTF-8 sequence at s[i], or 0. Overlong forms,
// encoded surrogates and code points above U+10FFFF are invalid, so that
// no escaped byte can be confused with a decoded character.
std::size_t SequenceLength(std::string_view s, std::size_t i) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    const unsigned char lead = at(0);
    if (lead < 0x80) return 1;
    std::size_t n = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) n = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        // These bounds reject what the lead byte alone lets through: E0 80 80 would be overlong
        // and ED A0 80 would be the surrogate U+D800. The bounds for F0 and F4 shut out overlong
        // forms and values above U+10FFFF.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else
        return 0;
    // The size test comes first, so a sequence cut off by the end of the text is refused before
    // its missing bytes are read.
    if (i + n > s.size() || at(1) < low || at(1) > high) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (!Continuation(at(k))) return 0;
    return n;
}

// Each branch splits the value into groups of six bits behind a lead byte: U+20AC takes the third
// one and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool Stat(const QString& path, struct stat& st) {
    return !path.isEmpty() && ::stat(BytesFromText(path).c_str(), &st) == 0;
}

// The place of the first escaped byte, or -1.
qsizetype FirstRawByte(const QString& text) {
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t u = text[i].unicode();
        // A proper pair is stepped over as a whole; its low half may lie in the escape range and
        // would otherwise pass for a raw byte.
        if (QChar::isHighSurrogate(u) && i + 1 < size && QChar::isLowSurrogate(text[i + 1].unicode()))
            ++i;
        else if (u >= kEscapeBase + 0x80 && u <= kEscapeBase + 0xFF)
            return i;
    }
    return -1;
}

bool Exists(const QString& path) {
    struct stat st {};
    // lstat does not follow links, so a link whose target is gone still counts as an existing
    // name.
    return ::lstat(BytesFromText(path).c_str(), &st) == 0;
}

// The one entry of the folder that Qt shows as `shown`, else `shown`.
QString EntryShownAs(const QString& folder, const QString& shown) {
    DIR* d = ::opendir(BytesFromText(folder).c_str());
    if (!d) return shown;
    QString found;
    int matches = 0;
    while (const dirent* e = ::readdir(d))
        if (QFile::decodeName(e->d_name) == shown && matches++ == 0) found = TextFromBytes(e->d_name);
    ::closedir(d);
    // Two entries that look alike in Qt leave no way to tell which was meant, so the name stays as
    // shown.
    return matches == 1 ? found : shown;
}

}  // namespace

QString TextFromBytes(std::string_view bytes) {
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t n = SequenceLength(bytes, i);
        const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[i + k]); };
        if (n == 0) {
            // Only one byte is escaped before decoding resumes: E9 41 gives U+DCE9 and then "A",
            // although E9 announces three bytes.
            text += QChar(static_cast<char16_t>(kEscapeBase + byte(0)));
            ++i;
            continue;
        }
        char32_t c = 0;
        switch (n) {
            case 1: c = byte(0); break;
            case 2: c = (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F); break;
            case 3: c = (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F); break;
            default:
                c = (byte(0) & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 | (byte(3) & 0x3F);
                break;
        }
        if (c < 0x10000) {
            text += QChar(static_cast<char16_t>(c));
        } else {
            text += QChar(QChar::highSurrogate(c));
            text += QChar(QChar::lowSurrogate(c));
        }
        i += n;
    }
    return text;
}

std::string BytesFromText(const QString& text) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t u = text[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < size && QChar::isLowSurrogate(text[i + 1].unicode())) {
            AppendUtf8(bytes, QChar::surrogateToUcs4(u, text[++i].unicode()));
        } else if (u >= kEscapeBase + 0x80 && u <= kEscapeBase + 0xFF) {
            // This test must come before the one for surrogates in general, which would turn an
            // escaped byte into U+FFFD.
            bytes += static_cast<char>(u - kEscapeBase);
        } else if (QChar::isSurrogate(u)) {
            AppendUtf8(bytes, 0xFFFD);
        } else {
            AppendUtf8(bytes, u);
        }
    }
    return bytes;
}

bool HoldsRawBytes(const QString& text) { return FirstRawByte(text) >= 0; }

std::string_view CutAtCharacter(std::string_view bytes, std::size_t maxBytes) {
    if (bytes.size() <= maxBytes) return bytes;
    // A sequence is at most 4 bytes long: the cut falls inside one only when
    // it starts within the 3 bytes before the cut.
    std::size_t cut = maxBytes;
    for (std::size_t start = cut; start > 0 && cut - start < 3;) {
        --start;
        if (Continuation(static_cast<unsigned char>(bytes[start]))) continue;
        // With the bytes 61 C3 A9 and a limit of 2, start reaches C3, whose sequence would end at
        // 3, so the cut moves back to 1. An invalid lead has length 0 and leaves the cut alone.
        if (start + SequenceLength(bytes, start) > cut) cut = start;
        break;
    }
    return bytes.substr(0, cut);
}

QString ElideMiddle(QStringView text, qsizetype maxChars) {
    constexpr QChar kEllipsis(0x2026);
    if (text.size() <= maxChars) return text.toString();
    if (maxChars < 1) return QString();
    const auto pairAt = [&](qsizetype i) { return text[i - 1].isHighSurrogate() && text[i].isLowSurrogate(); };
    // One unit is kept for the ellipsis: 10 units cut to 5 leave room for 4, so head is 2, tail is
    // 8 and units 2 to 7 go.
    const qsizetype room = maxChars - 1;
    qsizetype head = room / 2;
    qsizetype tail = text.size() - (room - head);
    // A pair that straddles either edge is dropped whole, so the result can be shorter than
    // maxChars.
    if (head > 0 && pairAt(head)) --head;
    if (tail < text.size() && pairAt(tail)) ++tail;
    QString out;
    out.reserve(head + 1 + text.size() - tail);
    out.append(text.left(head));
    out.append(kEllipsis);
    out.append(text.mid(tail));
    return out;
}

QString ElideLongLines(const QString& text, qsizetype maxLineChars) {
    QString out;
    for (qsizetype from = 0;;) {
        const qsizetype end = text.indexOf('\n', from);
        const qsizetype stop = end < 0 ? text.size() : end;
        out += ElideMiddle(QStringView(text).mid(from, stop - from), maxLineChars);
        if (end < 0) return out;
        out += '\n';
        from = end + 1;
    }
}

QString BreakLongRuns(const QString& text, qsizetype maxRun) {
    constexpr QChar kZeroWidthSpace(0x200B);
    QString out;
    out.reserve(text.size());
    qsizetype run = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isSpace() || c == kZeroWidthSpace) {
            // With maxRun 3, "abcdefg" breaks before "d" and "g". A break due at a low surrogate
            // waits for the next unit, and white space starts the count afresh.
            run = 0;
        } else if (run >= maxRun && !c.isLowSurrogate()) {
            out += kZeroWidthSpace;
            run = 0;
        }
        out += c;
        if (!c.isSpace() && c != kZeroWidthSpace) ++run;
    }
    return out;
}

QString FolderQtCanName(const QString& folder) {
    const qsizetype raw = FirstRawByte(folder);
    if (raw < 0) return folder;
    // The search runs back from the first raw byte to the slash before it, which is kept; without
    // a slash the -1 becomes length 0 and the result is empty.
    return folder.left(folder.lastIndexOf('/', raw) + 1);
}

QString FileNameOfUrl(const QUrl& url) {
    // The fully encoded path is plain ASCII, so toLatin1 loses nothing and undoing the percent
    // signs yields the original bytes.
    const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    return TextFromBytes(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

QString FindNameQtShows(const QString& path) {
    constexpr QChar kReplacement(0xFFFD);
    // A path that exists as written is left alone, since a name may really contain U+FFFD.
    if (!path.contains(kReplacement) || Exists(path)) return path;
    const QStringList parts = path.split('/');
    QString resolved;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        // Parts are resolved from left to right, so each folder searched already has its true
        // name. An absolute path starts with an empty part, which makes "/" the folder of the
        // second one; a relative path starts in ".".
        const QString folder = i == 0 ? QString(".") : (resolved.isEmpty() ? QString("/") : resolved);
        QString part = parts[i];
        const QString here = i == 0 ? part : resolved + '/' + part;
        if (part.contains(kReplacement) && !Exists(here)) part = EntryShownAs(folder, part);
        resolved = i == 0 ? part : resolved + '/' + part;
    }
    return resolved;
}

bool IsFile(const QString& path) {
    struct stat st {};
    // Stat follows links and fails on an empty or missing path, which then counts as no file.
    return Stat(path, st) && S_ISREG(st.st_mode);
}

bool IsFolder(const QString& path) {
    struct stat st {};
    return Stat(path, st) && S_ISDIR(st.st_mode);
}

}  // namespace platform

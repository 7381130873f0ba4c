// Which file beside the movie a URL names: the one path rule every host's loader applies
// (swfrender, the test runners, the saver's built-in control), free of any file system.
#include "Player.h"
#include "format/Ascii.h"

#include <cctype>
#include <vector>

namespace swf {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Windows opens its devices under these names in any folder, in any letter case, with any
// extension ("nul.txt", "com1.tar.gz") and with trailing dots or spaces ("con.", "aux .txt"):
// the name before the first dot, its trailing spaces dropped, is what it compares. The serial
// and parallel ports take a digit 0-9 or a superscript one, two or three, which a path may
// give as its code page 1252 byte (0xB9, 0xB2, 0xB3) or as UTF-8 (C2 B9, C2 B2, C2 B3).
bool isDeviceName(const std::string& segment) {
    std::string base = lowerAscii(segment.substr(0, segment.find('.')));
    while (!base.empty() && (base.back() == ' ')) base.pop_back();
    static const char* const kNames[] = {"con", "prn", "aux", "nul", "conin$", "conout$", "clock$"};
    for (const char* n : kNames)
        if (base == n) return true;
    if (base.size() < 4 || (base.compare(0, 3, "com") != 0 && base.compare(0, 3, "lpt") != 0)) return false;
    const std::string port = base.substr(3);
    if (port.size() == 1)
        return std::isdigit(static_cast<unsigned char>(port[0])) || port == "\xb9" || port == "\xb2" || port == "\xb3";
    return port == "\xc2\xb9" || port == "\xc2\xb2" || port == "\xc2\xb3";
}

}  // namespace

FileUrl fileBesideMovie(const std::string& url) {
    FileUrl out;
    std::string rest = url;
    // A scheme: letters, digits, + - . before a colon, of two characters or more (one letter
    // is a drive). Only file: names a file; every other (http:, ftp:, mailto: ...) is refused,
    // so the saver never reaches the network.
    const size_t colon = rest.find(':');
    if (colon != std::string::npos && colon >= 2) {
        bool scheme = std::isalpha(static_cast<unsigned char>(rest[0])) != 0;
        for (size_t i = 0; i < colon && scheme; ++i) {
            const char c = rest[i];
            scheme = std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
        }
        if (scheme) {
            if (lowerAscii(rest.substr(0, colon)) != "file") {
                out.refused = true;
                return out;
            }
            rest = rest.substr(colon + 1);
            // file://host/... and file:///abs are absolute: not beside the movie.
            if (rest.compare(0, 2, "//") == 0) return out;
        }
    }
    // The query and the fragment name no part of a file.
    rest = rest.substr(0, rest.find_first_of("?#"));
    // %XX escapes are decoded before the path is judged ("%2e%2e" is "..").
    std::string path;
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '%' && i + 2 < rest.size() && hexDigit(rest[i + 1]) >= 0 && hexDigit(rest[i + 2]) >= 0) {
            path += static_cast<char>(hexDigit(rest[i + 1]) * 16 + hexDigit(rest[i + 2]));
            i += 2;
        } else {
            path += rest[i];
        }
    }
    if (path.empty()) return out;
    // Absolute paths, UNC paths ("\\server\share") and drive letters ("C:", "C:\x") name places
    // outside the folder.
    if (path[0] == '/' || path[0] == '\\') return out;
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= path.size()) {
        size_t end = path.find_first_of("/\\", i);
        if (end == std::string::npos) end = path.size();
        const std::string seg = path.substr(i, end - i);
        i = end + 1;
        if (seg.empty() || seg == ".") continue;
        if (seg == "..") {
            if (parts.empty()) return out;  // leaves the folder
            parts.pop_back();
            continue;
        }
        for (char c : seg) {
            // A colon is a drive or a stream ("a.txt:hidden"); control characters and the
            // characters Windows refuses in names are not files either.
            const unsigned char u = static_cast<unsigned char>(c);
            if (u < 0x20 || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|') return out;
        }
        // Windows drops trailing dots and spaces: "..." or "a. " would name something else.
        if (seg.back() == '.' || seg.back() == ' ' || isDeviceName(seg)) return out;
        parts.push_back(seg);
    }
    if (parts.empty()) return out;
    for (size_t k = 0; k < parts.size(); ++k) {
        if (k) out.path += '/';
        out.path += parts[k];
    }
    return out;
}

}  // namespace swf

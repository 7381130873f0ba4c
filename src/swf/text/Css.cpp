/*
 * Parses style sheet text into ordered rules in one pass. Each outer loop reads a comma-separated
 * selector list up to '{', and an inner loop reads declarations until '}' or the end of the text.
 * Each block's declarations are then copied to every selector in its list. A repeated selector or
 * property name keeps its first position but takes the later value. Going over the declaration,
 * rule or held-byte limits ends parsing with false.
 */
#include "text/Css.h"

#include <cctype>
#include <unordered_map>

#include "Limits.h"
#include "format/Ascii.h"

namespace swf::text {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && isSpace(s[b])) ++b;
    while (e > b && isSpace(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// Drops each hyphen and upper-cases the character after it, so "font-size" becomes "fontSize"; a
// hyphen in last place has nothing after it and is kept, so "a-" stays "a-".
std::string propertyName(const std::string& raw) {
    std::string out;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '-' && i + 1 < raw.size()) {
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(raw[++i])));
            continue;
        }
        out += raw[i];
    }
    return out;
}

}  // namespace

bool parseCss(const std::string& css, CssRules& rules, bool refuseBlankBlock) {
    rules.clear();
    std::unordered_map<std::string, size_t> ruleIndex;  // selector -> rules
    size_t held = 0;  // bytes of the rules made, each selector holding its own copy
    size_t i = 0;
    const size_t n = css.size();
    while (true) {
        while (i < n && isSpace(css[i])) ++i;
        if (i >= n) return true;
        size_t open = css.find('{', i);
        if (open == std::string::npos) {
            // Only separators may follow the last block.
            for (; i < n; ++i)
                if (!isSpace(css[i]) && css[i] != ',') return false;
            return true;
        }
        std::vector<std::string> selectors;
        std::string list = css.substr(i, open - i);
        // Using <= reads the piece after the last comma too; empty pieces are dropped, so "a,,b"
        // yields a and b, and ",," yields no selectors, leaving the block parsed but stored
        // nowhere.
        for (size_t p = 0; p <= list.size();) {
            size_t q = list.find(',', p);
            if (q == std::string::npos) q = list.size();
            std::string sel = trim(list.substr(p, q - p));
            // After trimming, any inner white space means a descendant selector such as "p b",
            // which is refused.
            for (char c : sel)
                if (isSpace(c)) return false;
            if (!sel.empty()) selectors.push_back(sel);
            p = q + 1;
        }
        i = open + 1;
        CssDeclarations decls;
        std::unordered_map<std::string, size_t> declIndex;
        while (true) {
            const size_t before = i;
            while (i < n && isSpace(css[i])) ++i;
            // The outer loop then finds the end of the text and returns true.
            if (i >= n) break;  // a last block may go unclosed after a ';'
            if (css[i] == '}') {
                // Blank space was skipped only when i moved past before, so "a { }" is refused
                // here but "a {}" is accepted.
                if (refuseBlankBlock && decls.empty() && i > before) return false;
                ++i;
                break;
            }
            size_t colon = i;
            while (colon < n && css[colon] != ':' && css[colon] != ';' && css[colon] != '}') ++colon;
            if (colon >= n || css[colon] != ':') return false;
            std::string name = propertyName(trim(css.substr(i, colon - i)));
            if (name.empty()) return false;
            size_t v = colon + 1;
            while (v < n && isSpace(css[v])) ++v;
            size_t end = v;
            while (end < n && css[end] != ';' && css[end] != '}') ++end;
            // A value with neither ';' nor '}' after it never ends.
            if (end >= n) return false;
            std::string value = css.substr(v, end - v);
            auto [at, added] = declIndex.emplace(name, decls.size());
            if (added) decls.emplace_back(name, value);
            else decls[at->second].second = value;
            if (decls.size() > kMaxCssDeclarations) return false;
            // Stopping on '}' leaves i there so the next pass closes the block.
            i = css[end] == ';' ? end + 1 : end;
        }
        size_t declBytes = 0;
        for (const auto& d : decls) declBytes += d.first.size() + d.second.size();
        for (const std::string& sel : selectors) {
            // Charged per selector, so declarations of 10 bytes under "a,bb" add 11 and then 12.
            held += declBytes + sel.size();
            if (held > kMaxCssBytes) return false;
            auto [at, added] = ruleIndex.emplace(sel, rules.size());
            if (added) rules.emplace_back(sel, decls);
            else rules[at->second].second = decls;
            if (rules.size() > kMaxCssRules) return false;
        }
    }
}

// The comparison ignores case, but names that do not match come back in their own case.
std::string cssFontFamily(const std::string& name) {
    const std::string lower = lowerAscii(name);
    if (lower == "mono") return "_typewriter";
    if (lower == "sans-serif") return "_sans";
    if (lower == "serif") return "_serif";
    return name;
}

}  // namespace swf::text

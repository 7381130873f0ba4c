/*
 * Keeps a field's code points and a sorted list of format runs that tile them with no gaps. Edits
 * clamp their range and cut the runs at its ends with splitAt, so each run lies wholly before,
 * inside or after it. They then rebuild or change the runs and call merge to drop empty runs and
 * join equal neighbours. The new-text format fills in whatever an edit's format leaves unset, and
 * the length never passes kMaxFieldChars.
 */
#include "text/StyledText.h"

#include <algorithm>

#include "Limits.h"

namespace swf::text {

StyledText::StyledText(TextFormat base) {
    // Laying base over the default keeps the new-text format complete even when base sets only
    // some fields.
    newFormat_ = defaultFormat();
    newFormat_.apply(base);
}

void StyledText::setNewTextFormat(const TextFormat& f) { newFormat_.apply(f); }

size_t StyledText::runAt(size_t i) const {
    if (runs_.empty()) return 0;
    // Finds the first run whose end is past i: with runs [0,3) and [3,7), i = 3 gives run 1, and i
    // = 9 finds none and falls back to the last run.
    auto it = std::upper_bound(runs_.begin(), runs_.end(), i, [](size_t v, const FormatRun& r) { return v < r.end; });
    return it == runs_.end() ? runs_.size() - 1 : size_t(it - runs_.begin());
}

const TextFormat& StyledText::formatAt(size_t i) const {
    if (runs_.empty()) return newFormat_;
    return runs_[runAt(i)].format;
}

void StyledText::append(const std::u32string& s, const TextFormat& f) {
    // The room left is written so a text already at the cap gives 0 rather than wrapping: with a
    // cap of 10 and 8 characters, at most 2 are added.
    const size_t n = std::min(s.size(), kMaxFieldChars - std::min(kMaxFieldChars, text_.size()));
    if (n == 0) return;
    TextFormat full = newFormat_;
    full.apply(f);
    const size_t begin = text_.size();
    text_.append(s, 0, n);
    // Extending the last run when its format matches keeps repeated appends in one format from
    // adding a run each.
    if (!runs_.empty() && runs_.back().format == full) runs_.back().end = text_.size();
    else runs_.push_back({begin, text_.size(), std::move(full)});
}

void StyledText::splitAt(size_t pos) {
    for (size_t k = 0; k < runs_.size(); ++k) {
        FormatRun& r = runs_[k];
        // Only a run that strictly contains pos is cut, into two with the same format; at a run
        // boundary or past the end nothing changes.
        if (pos > r.begin && pos < r.end) {
            FormatRun tail = r;
            tail.begin = pos;
            r.end = pos;
            runs_.insert(runs_.begin() + long(k) + 1, tail);
            return;
        }
    }
}

void StyledText::merge() {
    std::vector<FormatRun> out;
    for (FormatRun& r : runs_) {
        if (r.begin >= r.end) continue;
        if (!out.empty() && out.back().end == r.begin && out.back().format == r.format) out.back().end = r.end;
        else out.push_back(std::move(r));
    }
    runs_ = std::move(out);
}

void StyledText::replace(size_t begin, size_t end, const std::u32string& s) {
    begin = std::min(begin, text_.size());
    end = std::clamp(end, begin, text_.size());
    const TextFormat f = end < text_.size() ? formatAt(end) : newFormat_;
    replace(begin, end, s, f);
}

void StyledText::replace(size_t begin, size_t end, const std::u32string& s, const TextFormat& f) {
    begin = std::min(begin, text_.size());
    end = std::clamp(end, begin, text_.size());
    // Room is counted against the length once the range is gone: with a cap of 10, a text of 8 and
    // the range [2,5), 5 remain, so at most 5 characters of s go in.
    size_t room = kMaxFieldChars - std::min(kMaxFieldChars, text_.size() - (end - begin));
    const size_t n = std::min(s.size(), room);
    splitAt(begin);
    splitAt(end);
    std::vector<FormatRun> out;
    bool placed = false;
    TextFormat full = newFormat_;
    full.apply(f);
    for (FormatRun& r : runs_) {
        if (r.end <= begin) {
            out.push_back(r);
            continue;
        }
        // The new run goes in before the first run not wholly before the range; runs inside the
        // range are dropped by not being copied.
        if (!placed) {
            out.push_back({begin, begin + n, full});
            placed = true;
        }
        if (r.begin >= end) {
            // Runs after the range move by the change in length, n minus the removed count.
            r.begin = r.begin - (end - begin) + n;
            r.end = r.end - (end - begin) + n;
            out.push_back(r);
        }
    }
    // Reached when no run ends past begin, as when the text is empty or the range is at its end.
    if (!placed) out.push_back({begin, begin + n, full});
    runs_ = std::move(out);
    text_.replace(begin, end - begin, s.substr(0, n));
    merge();
}

void StyledText::setFormat(size_t begin, size_t end, const TextFormat& f) {
    begin = std::min(begin, text_.size());
    end = std::clamp(end, begin, text_.size());
    if (begin == end) return;
    splitAt(begin);
    splitAt(end);
    for (FormatRun& r : runs_)
        if (r.begin >= begin && r.end <= end) r.format.apply(f);
    merge();
}

TextFormat StyledText::format(size_t begin, size_t end) const {
    end = std::min(end, text_.size());
    if (begin >= end) return formatAt(begin < text_.size() ? begin : (begin > 0 ? begin - 1 : 0));
    bool first = true;
    TextFormat out;
    for (const FormatRun& r : runs_) {
        if (r.end <= begin || r.begin >= end) continue;
        if (first) out = r.format;
        else out.intersect(r.format);
        // display is not among the fields intersect compares, so runs that differ in it leave
        // "block".
        if (r.format.display != out.display) out.display = "block";
        first = false;
    }
    return out;
}

}  // namespace swf::text

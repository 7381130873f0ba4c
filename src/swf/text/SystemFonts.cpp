/*
 * Wraps host-supplied TrueType data as faces for layout and picks a face for a requested name.
 * face splits a comma list, maps generic names with hostName, adds the sans-serif fallback and
 * asks load for each name, styled first, then plain. load caches each host reply, null included,
 * under the lowercased name. All faces made here share one counter of cached outline edges, so the
 * edge cap holds across them together.
 */
#include "text/SystemFonts.h"

#include <algorithm>
#include <cctype>

#include "Limits.h"
#include "format/Ascii.h"

namespace swf::text {

namespace {

}  // namespace

SystemFace::SystemFace(std::unique_ptr<TrueTypeFont> font, std::shared_ptr<size_t> cachedEdges)
    : font_(std::move(font)), cachedEdges_(cachedEdges ? std::move(cachedEdges) : std::make_shared<size_t>(0)) {
    em_ = font_->unitsPerEm();
    // Metrics are kept as fractions of the em: an ascent of 1854 in a 2048-unit em is about 0.905.
    ascent_ = font_->ascent() / em_;
    descent_ = font_->descent() / em_;
    leading_ = font_->lineGap() / em_;
    const uint32_t i = font_->glyphIndex('i'), m = font_->glyphIndex('M');
    // The face counts as monospaced when 'i' and 'M' both exist and have equal advances.
    monospace_ = i && m && font_->advance(i) == font_->advance(m);
}

double SystemFace::advance(char32_t c) const {
    if (c == '\t' || c == '\r' || c == '\n') return 0;
    const uint32_t g = font_->glyphIndex(c);
    // A character the face lacks is measured by a DeviceFace built with the monospace flag.
    if (g == 0) return DeviceFace(monospace_).advance(c);
    return font_->advance(g) / em_;
}

int SystemFace::glyph(char32_t c) const {
    const uint32_t g = font_->glyphIndex(c);
    return g == 0 ? -1 : int(g);
}

const ShapeGeometry* SystemFace::outline(int glyph) const {
    if (glyph < 0) return nullptr;
    auto it = outlines_.find(glyph);
    if (it != outlines_.end()) return &it->second;
    ShapeGeometry shape;
    if (!font_->outline(uint32_t(glyph), shape)) shape = ShapeGeometry();  // bad data draws nothing
    // The memory an outline takes is counted as it is kept: past either cap it is made again
    // each time it is drawn.
    size_t edges = 0;
    for (const ShapeLayer& layer : shape.layers) {
        for (const FillPath& f : layer.fills) edges += f.edges.size();
        for (const LinePath& l : layer.lines)
            for (const auto& run : l.runs) edges += run.size();
    }
    // The edge room is written so it cannot wrap: with a cap of 1000 and 900 already kept, a
    // 150-edge outline goes to scratch_. A scratch outline stays valid only until the next outline
    // call that also goes past a cap.
    if (outlines_.size() >= kMaxCachedGlyphs || edges > kMaxCachedGlyphEdges - std::min(*cachedEdges_, kMaxCachedGlyphEdges)) {
        scratch_ = std::move(shape);
        return &scratch_;
    }
    *cachedEdges_ += edges;
    return &outlines_.emplace(glyph, std::move(shape)).first->second;
}

std::string SystemFonts::hostName(const std::string& name) {
    const std::string l = lowerAscii(name);
    if (l == "_sans") return "Arial";
    if (l == "_serif") return "Times New Roman";
    if (l == "_typewriter") return "Courier New";
    return name;
}

const SystemFace* SystemFonts::load(const std::string& name, bool bold, bool italic) {
    Key key{lowerAscii(name), bold, italic};
    auto it = loaded_.find(key);
    if (it != loaded_.end()) return it->second.get();
    // These misses are not stored, so a later call with a host, a name or room may try again.
    if (!host_ || name.empty() || loaded_.size() >= kMaxDeviceFaces) return nullptr;
    std::unique_ptr<SystemFace> face;
    std::vector<uint8_t> bytes = host_->fontData(name, bold, italic);
    if (!bytes.empty()) {
        if (std::unique_ptr<TrueTypeFont> font = TrueTypeFont::read(std::move(bytes)))
            face = std::make_unique<SystemFace>(std::move(font), cachedEdges_);
    }
    // A face the host lacks, or whose data fails to read, is stored as null so its data is not
    // asked for again.
    return loaded_.emplace(std::move(key), std::move(face)).first->second.get();
}

const SystemFace* SystemFonts::face(const std::string& name, bool bold, bool italic) {
    Key key{lowerAscii(name), bold, italic};
    auto it = chosen_.find(key);
    if (it != chosen_.end()) return it->second;
    const SystemFace* found = nullptr;
    // A name may list faces to choose from ("Lucida Grande,Verdana,_sans"): the first the host
    // has. Each in that style, then plain; then the sans-serif face in that style and plain.
    std::vector<std::string> names;
    size_t start = 0;
    // At most eight names are taken from the list; spaces around each are trimmed and empty
    // entries skipped.
    while (start <= name.size() && names.size() < 8) {
        size_t comma = name.find(',', start);
        if (comma == std::string::npos) comma = name.size();
        size_t b = start, e = comma;
        while (b < e && name[b] == ' ') ++b;
        while (e > b && name[e - 1] == ' ') --e;
        if (e > b) names.push_back(hostName(name.substr(b, e - b)));
        start = comma + 1;
    }
    const size_t asked = names.size();
    // The sans-serif fallback always comes last; asked marks where the caller's own names end.
    names.push_back(hostName("_sans"));
    size_t chosen = 0;
    for (; chosen < names.size(); ++chosen) {
        const std::string& n = names[chosen];
        if ((bold || italic) && (found = load(n, bold, italic))) break;
        if ((found = load(n, false, false))) break;
    }
    // The callback fires when nothing was found or only the fallback was: for "Foo" with no such
    // face it gets "Foo" and "Arial" when the host has that.
    if (onMissing_ && (!found || chosen >= asked)) onMissing_(name, found ? names[chosen] : std::string());
    // Past this cap results are not cached, so the lookup and the callback repeat on each call.
    if (chosen_.size() < kMaxDeviceFaces * 8) chosen_.emplace(std::move(key), found);
    return found;
}

}  // namespace swf::text

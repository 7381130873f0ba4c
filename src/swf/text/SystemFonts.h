// Device fonts from the host: the faces a player asks its HostFonts for, read as TrueType, with
// their glyph outlines kept once made. "_sans", "_serif" and "_typewriter" stand for the
// system's sans-serif, serif and monospaced faces; a name the host lacks falls back to the
// sans-serif face.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>

#include "HostFonts.h"
#include "text/Layout.h"
#include "text/TrueType.h"

namespace swf::text {

// One face's metrics and outlines. Characters it lacks measure as the built-in table says
// and are not drawn.
class SystemFace : public FontFace {
public:
    // cachedEdges: the edges of the outlines all faces of the player keep (kMaxCachedGlyphEdges);
    // null: this face's alone.
    explicit SystemFace(std::unique_ptr<TrueTypeFont> font, std::shared_ptr<size_t> cachedEdges = nullptr);
    double ascent() const override { return ascent_; }
    double descent() const override { return descent_; }
    double leading() const override { return leading_; }
    double advance(char32_t c) const override;
    int glyph(char32_t c) const override;
    const ShapeGeometry* outline(int glyph) const override;
    double outlineEm() const override { return font_->unitsPerEm(); }
    const TrueTypeFont& font() const { return *font_; }

private:
    std::unique_ptr<TrueTypeFont> font_;
    double ascent_, descent_, leading_, em_;
    bool monospace_;
    mutable std::unordered_map<int, ShapeGeometry> outlines_;
    mutable ShapeGeometry scratch_;  // past the cache's caps
    std::shared_ptr<size_t> cachedEdges_;
};

class SystemFonts {
public:
    explicit SystemFonts(std::shared_ptr<HostFonts> host) : host_(std::move(host)) {}
    // The face for a font name (any case) and style, or null when the host has neither it nor a
    // sans-serif face.
    const SystemFace* face(const std::string& name, bool bold, bool italic);

    // The host's name for a generic family ("_sans" -> "Arial"); other names as they are.
    static std::string hostName(const std::string& name);
    // Told once for each name asked for that the host lacks: the name, and the face used
    // instead (empty: none).
    void onMissingFace(std::function<void(const std::string& face, const std::string& used)> f) {
        onMissing_ = std::move(f);
    }

private:
    const SystemFace* load(const std::string& name, bool bold, bool italic);

    std::shared_ptr<HostFonts> host_;
    std::function<void(const std::string&, const std::string&)> onMissing_;
    using Key = std::tuple<std::string, bool, bool>;
    std::map<Key, std::unique_ptr<SystemFace>> loaded_;  // by the host's name; null: the host has none
    std::map<Key, const SystemFace*> chosen_;            // by the name asked for
    std::shared_ptr<size_t> cachedEdges_ = std::make_shared<size_t>(0);
};

}  // namespace swf::text

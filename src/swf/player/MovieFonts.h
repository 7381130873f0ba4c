// The fonts of a loaded movie and the host's device fonts the player was given, as a text
// field's FontSource (for the player's drawing).
#pragma once
#include "format/Ascii.h"
#include "player/Character.h"
#include "text/Draw.h"
#include "text/SystemFonts.h"

namespace swf {

class MovieFonts : public text::FontSource {
public:
    explicit MovieFonts(const MovieDef& movie) : movie_(movie) {}
    text::EmbeddedFont byId(uint16_t id) const override {
        const Character* c = movie_.find(id);
        const FontChar* f = c ? c->as<FontChar>() : nullptr;
        if (!f) return {};
        return {&f->font, f->glyphs.empty() ? nullptr : &f->glyphs};
    }
    text::EmbeddedFont byName(const std::string& name, bool bold, bool italic) const override {
        if (name.empty()) return {};
        // The font of that name in that style, else the first of that name.
        const FontChar* any = nullptr;
        for (const auto& [id, c] : movie_.dictionary) {
            const FontChar* f = c->as<FontChar>();
            if (!f || f->glyphs.empty() || !equalsIgnoringAsciiCase(name, f->font.fontName)) continue;
            if (f->font.bold == bold && f->font.italic == italic) return {&f->font, &f->glyphs};
            if (!any) any = f;
        }
        if (any) return {&any->font, &any->glyphs};
        return {};
    }
    text::SystemFonts* systemFonts() const override { return movie_.systemFonts.get(); }

private:
    const MovieDef& movie_;
};

}  // namespace swf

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
        if (!c || c->kind != Character::Font) return {};
        return {&c->font, c->glyphs.empty() ? nullptr : &c->glyphs};
    }
    text::EmbeddedFont byName(const std::string& name) const override {
        if (name.empty()) return {};
        for (const auto& [id, c] : movie_.dictionary) {
            if (c->kind != Character::Font || c->glyphs.empty()) continue;
            if (equalsIgnoringAsciiCase(name, c->font.fontName)) return {&c->font, &c->glyphs};
        }
        return {};
    }
    text::SystemFonts* systemFonts() const override { return movie_.systemFonts.get(); }

private:
    const MovieDef& movie_;
};

}  // namespace swf

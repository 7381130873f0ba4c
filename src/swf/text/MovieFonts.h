// The fonts of a loaded movie and the host's device fonts the player was given, as a text
// field's FontSource (for the player's drawing).
#pragma once
#include <cctype>

#include "player/Character.h"
#include "text/Draw.h"
#include "text/SystemFonts.h"

namespace swf::text {

class MovieFonts : public FontSource {
public:
    explicit MovieFonts(const MovieDef& movie) : movie_(movie) {}
    EmbeddedFont byId(uint16_t id) const override {
        const Character* c = movie_.find(id);
        if (!c || c->kind != Character::Font) return {};
        return {&c->font, c->glyphs.empty() ? nullptr : &c->glyphs};
    }
    EmbeddedFont byName(const std::string& name) const override {
        if (name.empty()) return {};
        for (const auto& [id, c] : movie_.dictionary) {
            if (c->kind != Character::Font || c->glyphs.empty() || c->font.fontName.size() != name.size()) continue;
            bool same = true;
            for (size_t i = 0; same && i < name.size(); ++i)
                same = std::tolower(static_cast<unsigned char>(name[i])) ==
                       std::tolower(static_cast<unsigned char>(c->font.fontName[i]));
            if (same) return {&c->font, &c->glyphs};
        }
        return {};
    }
    SystemFonts* systemFonts() const override { return movie_.systemFonts.get(); }

private:
    const MovieDef& movie_;
};

}  // namespace swf::text

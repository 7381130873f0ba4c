// Characters of a movie's dictionary and the timelines of the root and of sprites.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "Limits.h"
#include "format/Actions.h"
#include "format/MovieFile.h"
#include "format/Records.h"
#include "format/Sounds.h"
#include "render/Renderer.h"
#include "render/ShapeGeometry.h"

namespace swf {

namespace text {
class SystemFonts;
}

// What a frame's control tags do, beside placements and removals (the file's own records):
// each kind holds only its own data.
namespace control {
// DoAction: a frame script, queued when the frame is reached.
struct DoAction {
    std::shared_ptr<const ActionBlock> actions;
};
// DoInitAction: a sprite's init script, run once per movie when its frame is first reached.
struct InitAction {
    uint16_t spriteId = 0;
    std::shared_ptr<const ActionBlock> actions;
};
// StartSound: the sound to start, by its place among the timeline's sounds.
struct Sound {
    uint32_t index = 0;
};
}  // namespace control

// (SetBackgroundColor is no frame tag: the loader keeps its colour as MovieDef::background.)
using ControlTag = std::variant<PlaceObject, RemoveObject, control::DoAction, control::InitAction, control::Sound>;

struct Frame {
    std::vector<ControlTag> tags;
};

struct TimelineDef {
    int frameCount = 1;         // the frames its tags make, at least 1
    bool loops = true;          // its last frame is closed by ShowFrame and an end tag follows
    int declaredFrames = 1;     // as it says, 0 included (what _totalframes shows)
    std::vector<Frame> frames;  // the frames that have tags; later ones are empty
    std::map<std::string, int> labels;  // lower-case label -> frame
    std::vector<StartSound> sounds;     // the StartSound tags of all frames
    std::shared_ptr<const StreamDef> stream;  // when the timeline has a stream sound
    // The movie's own timeline: how far into the file each frame's ShowFrame ends.
    std::vector<uint32_t> frameEnds;
};

// A timeline with no frames at all: a script's new empty clip, a level before its movie comes.
inline const TimelineDef& emptyTimeline() {
    static const TimelineDef none = [] {
        TimelineDef t;
        t.frameCount = t.declaredFrames = 0;
        return t;
    }();
    return none;
}

// A font of the dictionary: its definition and its glyphs' outlines, built once at loading.
struct FontChar {
    DefineFont font;
    std::vector<ShapeGeometry> glyphs;
};

// One character of the dictionary: the payload of its kind (a shape's geometry, a morph shape, a
// sprite's timeline, a bitmap, a font, a static text, a button, an edit text, a sound), and what
// every kind may have.
struct Character {
    using Def = std::variant<ShapeGeometry, DefineMorphShape, TimelineDef, Bitmap, FontChar, DefineText, DefineButton,
                             DefineEditText, DefineSound>;
    Def def;
    // What it draws, in its own twips (shapes, morph shapes at the start, texts, edit texts).
    std::optional<Rect> bounds;

    // The payload when the character is of that kind, else null.
    template <class T>
    const T* as() const {
        return std::get_if<T>(&def);
    }
    template <class T>
    T* as() {
        return std::get_if<T>(&def);
    }
    template <class T>
    bool is() const {
        return std::holds_alternative<T>(def);
    }
};

struct MovieDef : BitmapSource {
    MovieFile file;
    std::map<uint16_t, std::unique_ptr<Character>> dictionary;
    TimelineDef root;
    RGBA background{255, 255, 255, 255};
    // What the engine passed over in the movie, while loading it and while playing it: each line
    // once for its kind (see note()).
    std::vector<std::string> notes;
    std::set<std::string> noteKinds;
    // Keeps the line unless a line of its kind came before (kind: empty for the line itself),
    // up to kMaxNotes lines.
    void note(const std::string& line, const std::string& kind = {}) {
        if (notes.size() >= kMaxNotes || !noteKinds.insert(kind.empty() ? line : kind).second) return;
        notes.push_back(line);
    }
    // The movie is made for ActionScript 3 (its file attributes say so, or it holds ABC code),
    // which the engine does not run.
    bool actionScript3 = false;
    std::map<uint16_t, DefineButtonSound> buttonSounds;  // by button id
    // ExportAssets: symbol names (as written) -> character id, for attachMovie.
    std::map<std::string, uint16_t> exports;
    // The root frame (from 0) whose ExportAssets gave each name first: attachMovie finds the
    // symbol once the movie has reached that frame.
    std::map<std::string, int> exportFrames;
    std::string url;  // the movie's address (its _url): as the host or the loading script gave it
    // The host's device fonts, as the player was given them (none: the built-in metrics).
    std::shared_ptr<text::SystemFonts> systemFonts;
    // Pixels of its decoded bitmaps; and whether a bitmap was left out because the room the
    // player gave it (pixelRoom of loadMovieDef) ran out.
    size_t bitmapPixels = 0;
    bool bitmapsOutOfRoom = false;

    const Character* find(uint16_t id) const {
        auto it = dictionary.find(id);
        return it == dictionary.end() ? nullptr : it->second.get();
    }
    const Bitmap* bitmap(uint16_t id) const override {
        const Character* c = find(id);
        return c ? c->as<Bitmap>() : nullptr;
    }
};

// Reads the dictionary and the root timeline. False with a message when the movie can't be used.
// pixelRoom: the decoded bitmap pixels the player still has room for (a movie it loads shares
// kMaxPlayerPixels with the others); no bitmap is decoded past it.
bool loadMovieDef(const uint8_t* data, size_t size, MovieDef& out, std::string& error,
                  size_t pixelRoom = kMaxMoviePixels);

}  // namespace swf

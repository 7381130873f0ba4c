/*
 * Turns a parsed movie file into a MovieDef: loadMovieDef reads the file, rejects an empty stage,
 * then runs a Loader over the root tag list through readTimeline, which recurses into each
 * DefineSprite's own tags. Each tag either defines a dictionary character (shape, morph, bitmap,
 * font, text, button, edit text, sound, sprite), adds a control tag to the frame being built, or
 * changes movie-wide data such as exports, labels, background and button sounds. The Loader's
 * budgets for shape records, bitmap pixels, control tags, frames and action records are shared by
 * every timeline at every nesting level, so the limits bound the whole movie. Anything left
 * unplayed or cut is reported through notes on the MovieDef.
 */
#include "format/Ascii.h"
#include "player/Character.h"

#include <algorithm>
#include <cctype>

#include "Limits.h"
#include "format/Bitmaps.h"
#include "format/Sounds.h"
#include "format/Tags.h"

namespace swf {

namespace {

// Holds the state of one load; def and body refer into the MovieDef being filled, so a Loader must
// not outlive it.
struct Loader {
    MovieDef& def;
    const std::vector<uint8_t>& body;
    // Bytes of the last JPEGTables tag seen in any timeline, used by every later DefineBits; empty
    // until one appears, and a later one replaces them.
    std::vector<uint8_t> jpegTables;
    int swfVersion;

    // Tag offsets index into body at every nesting level, since sprite tags are read with offsets
    // into the same buffer.
    Reader bodyOf(const Tag& t) const { return Reader(body.data() + t.offset, t.length); }

    // The kind groups notes of the same reason; the default empty kind gives none.
    void note(const std::string& s, const std::string& kind = {}) { def.note(s, kind); }

    // The movie is made for ActionScript 3 (by its attributes or its code), which is not run.
    void actionScript3() {
        def.actionScript3 = true;
        note("ActionScript 3 (DoABC): the movie's scripts are not run", "ActionScript 3");
    }

    // Tags the engine does not play, where they change what the movie shows or does (tags of
    // information for other tools pass in silence).
    void unsupportedTag(uint16_t code) {
        // Both ImportAssets codes share the kind "tag 57" and both video codes "tag 60", so each
        // pair counts as one reason; 72 and 82 flag ActionScript 3 from any timeline.
        switch (code) {
        case 23: note("button colour transforms (DefineButtonCxform) are not applied", "tag 23"); break;
        case 57:
        case 71: note("assets imported from other movies (ImportAssets) are not loaded", "tag 57"); break;
        case 60:
        case 61: note("embedded video (DefineVideoStream) is not played", "tag 60"); break;
        case 72:
        case 82: actionScript3(); break;
        case 78: note("nine-slice scaling grids (DefineScalingGrid) are not applied", "tag 78"); break;
        default: break;
        }
    }

    // A later definition with an id already in the dictionary replaces and destroys the earlier
    // character.
    void define(uint16_t id, std::unique_ptr<Character> c) { def.dictionary[id] = std::move(c); }

    // Shapes, glyphs and morphs draw on one budget of records, so that a small compressed
    // file can't unfold into unbounded geometry.
    size_t recordsLeft = kMaxRecordsPerMovie;
    // Starts at the movie cap; loadMovieDef lowers it to the player's room when that is smaller.
    size_t bitmapPixelsLeft = kMaxMoviePixels;
    // Set when the player's room (less than the movie's own cap) is what bounds the bitmaps.
    bool playerBound = false;
    // A bitmap was left out for want of the player's room.
    void outOfRoom() {
        // Only a budget set by the player's room marks the movie; running out of the movie's own
        // cap does not.
        if (playerBound) def.bitmapsOutOfRoom = true;
    }
    size_t controlTagsLeft = kMaxControlTags;
    size_t framesLeft = kMaxFrames;
    ActionBudget actionBudget{kMaxActionRecordsPerMovie};
    // The tag that takes the last unit is still kept and carries the note; every later call
    // returns false without a note. With 1 left: kept and noted, then 0 and refused.
    bool takeControlTag() {
        if (controlTagsLeft == 0) return false;
        if (--controlTagsLeft == 0) note("the movie's timelines exceed what the engine keeps; later tags are skipped");
        return true;
    }
    // All or nothing: a request larger than what is left takes nothing and zeroes the budget, so
    // the callers' recordsLeft == 0 checks then skip later shapes, morphs and fonts before reading
    // them.
    bool spend(size_t records) {
        if (records > recordsLeft) {
            recordsLeft = 0;
            note("the movie's shapes exceed what the engine draws; the rest are skipped");
            return false;
        }
        recordsLeft -= records;
        return true;
    }

    void defineBitmap(const Tag& t) {
        // With the budget spent, bitmaps are skipped without decoding and without a note.
        if (bitmapPixelsLeft == 0) {
            outOfRoom();
            return;
        }
        Reader r = bodyOf(t);
        uint16_t id = r.readU16();
        // A tag too short to hold its id is dropped silently.
        if (!r.ok()) return;
        auto c = std::make_unique<Character>();
        Bitmap& bitmap = c->def.emplace<Bitmap>();
        std::string err;
        bool ok = false;
        switch (t.code) {
        case kTagDefineBits:
            // DefineBits has no tables of its own and uses the shared JPEGTables; each decoder is
            // handed the pixels still left.
            ok = decodeJpeg(jpegTables.data(), jpegTables.size(), r.here(), r.remaining(), bitmap, err, bitmapPixelsLeft);
            break;
        case kTagDefineBitsJPEG2:
            ok = decodeJpeg(nullptr, 0, r.here(), r.remaining(), bitmap, err, bitmapPixelsLeft);
            break;
        case kTagDefineBitsJPEG3:
        case kTagDefineBitsJPEG4: {
            // alphaOffset is the byte length of the JPEG data; the bytes after it form the alpha
            // plane. A bad length leaves ok false and falls to the note below.
            uint32_t alphaOffset = r.readU32();
            if (t.code == kTagDefineBitsJPEG4) r.readU16();  // deblocking
            if (!r.ok() || alphaOffset > r.remaining()) {
                err = "JPEG image length runs past the tag";
                break;
            }
            ok = decodeJpeg(nullptr, 0, r.here(), alphaOffset, bitmap, err, bitmapPixelsLeft);
            // The alpha plane is applied only to a JPEG that decoded.
            if (ok) applyAlphaPlane(r.here() + alphaOffset, r.remaining() - alphaOffset, bitmap);
            break;
        }
        case kTagDefineBitsLossless:
        case kTagDefineBitsLossless2:
            // The format number passed is 2 for DefineBitsLossless2 and 1 otherwise.
            ok = decodeLossless(r.here(), r.remaining(), t.code == kTagDefineBitsLossless2 ? 2 : 1, bitmap, err,
                                bitmapPixelsLeft);
            break;
        }
        if (!ok) {
            // Refused, perhaps, for its size: with less room left than one bitmap may take,
            // that is taken as the player's room running out.
            if (bitmapPixelsLeft < kMaxBitmapPixels) outOfRoom();
            note("bitmap " + std::to_string(id) + ": " + err);
            return;
        }
        const size_t pixels = bitmap.pixels.size();
        // A bitmap larger than what is left is discarded and the budget zeroed, so the check at
        // the top skips every later bitmap.
        if (pixels > bitmapPixelsLeft) {
            note("bitmap " + std::to_string(id) + ": the movie's bitmaps exceed what the engine keeps");
            bitmapPixelsLeft = 0;  // and no more are decoded
            outOfRoom();
            return;
        }
        // def.bitmapPixels totals the pixels of the bitmaps kept.
        bitmapPixelsLeft -= pixels;
        def.bitmapPixels += pixels;
        define(id, std::move(c));
    }

    void noteCoding(const SoundFormat& f, const char* what) {
        // Only these four codings are played; the note's kind names the coding, so all sounds of
        // one unplayed coding share one reason.
        if (f.coding != SoundCoding::PcmNative && f.coding != SoundCoding::PcmLittle && f.coding != SoundCoding::Adpcm &&
            f.coding != SoundCoding::Mp3)
            note(std::string(what) + ": " + soundCodingName(f.coding) + " sound is not played",
                 std::string("sound coding ") + soundCodingName(f.coding));
    }

    // The sound tags of a timeline (DefineSound is a definition and may come in any timeline).
    void readSoundTag(const Tag& t, TimelineDef& tl, std::shared_ptr<StreamDef>& stream) {
        Reader r = bodyOf(t);
        // The frame being built is always the last in tl.frames, as readTimeline opens one before
        // any tag; frameIndex is its zero-based index.
        Frame& frame = tl.frames.back();
        const int frameIndex = static_cast<int>(tl.frames.size() - 1);
        switch (t.code) {
        case kTagDefineSound: {
            auto c = std::make_unique<Character>();
            DefineSound& sound = c->def.emplace<DefineSound>();
            if (!readDefineSound(r, t.offset, sound)) {
                note("sound could not be read");
                break;
            }
            noteCoding(sound.format, ("sound " + std::to_string(sound.soundId)).c_str());
            uint16_t id = sound.soundId;
            define(id, std::move(c));
            break;
        }
        case kTagStartSound:
        case kTagStartSound2: {
            StartSound s;
            // StartSound2 is read but dropped with a note, spending no control-tag budget.
            if (!readStartSound(r, t.code == kTagStartSound ? 1 : 2, s)) break;
            if (t.code == kTagStartSound2) {
                note("StartSound2 names sound class " + s.className + ", which is not looked up");
                break;
            }
            if (!takeControlTag()) break;
            // The control tag holds the index the sound gets in tl.sounds: the third StartSound
            // kept in a timeline gets index 2.
            const control::Sound start{static_cast<uint32_t>(tl.sounds.size())};
            tl.sounds.push_back(std::move(s));
            frame.tags.push_back(start);
            break;
        }
        case kTagSoundStreamHead:
        case kTagSoundStreamHead2: {
            auto def = std::make_shared<StreamDef>();
            if (!readSoundStreamHead(r, def->head)) {
                note("stream sound head could not be read");
                break;
            }
            noteCoding(def->head.stream, "stream sound");
            // A head that fails to read keeps the earlier stream; one that reads replaces it, and
            // the earlier head's blocks go with it.
            stream = def;  // a second head starts over
            break;
        }
        case kTagSoundStreamBlock:
            // Blocks before any head are ignored, and each frame keeps only its first block, so a
            // block's frame identifies it.
            if (!stream || (!stream->blocks.empty() && stream->blocks.back().frame == frameIndex)) break;
            if (!takeControlTag()) break;
            stream->blocks.push_back(StreamBlock{frameIndex, t.offset, t.length});
            break;
        case kTagDefineButtonSound: {
            DefineButtonSound b;
            // A later DefineButtonSound for the same button replaces the earlier entry.
            if (readDefineButtonSound(r, b)) def.buttonSounds[b.buttonId] = b;
            break;
        }
        }
    }

    // nesting is 0 for the root; ended tells whether the tag list reached its end rather than
    // being cut short. Returns false only on errors that abort the whole load.
    bool readTimeline(const std::vector<Tag>& tags, TimelineDef& tl, int frameCount, int nesting, bool ended,
                      std::string& error) {
        // A frame is always open: each ShowFrame closes the current one and opens the next, so
        // every tag lands in frames.back().
        tl.frames.emplace_back();
        std::shared_ptr<StreamDef> stream;
        for (const Tag& t : tags) {
            Reader r = bodyOf(t);
            // Taken afresh for each tag, since the emplace_back at ShowFrame may move the frames.
            Frame& frame = tl.frames.back();
            switch (t.code) {
            case kTagShowFrame:
                // Unlike the other budgets, running out of frames fails the whole load.
                if (framesLeft == 0) {
                    error = "too many frames";
                    return false;
                }
                --framesLeft;
                // Only the root records frameEnds: the body offset just past each of its
                // ShowFrames.
                if (nesting == 0) tl.frameEnds.push_back(t.offset + t.length);
                tl.frames.emplace_back();
                break;
            case kTagPlaceObject:
            case kTagPlaceObject2:
            case kTagPlaceObject3: {
                PlaceObject place;
                int v = t.code == kTagPlaceObject ? 1 : t.code == kTagPlaceObject2 ? 2 : 3;
                // Clip actions inside PlaceObject draw on the action budget even when the
                // control-tag budget then refuses the tag.
                if (readPlaceObject(r, v, swfVersion, place, &actionBudget) && takeControlTag()) frame.tags.push_back(std::move(place));
                break;
            }
            case kTagRemoveObject:
            case kTagRemoveObject2: {
                RemoveObject remove;
                if (readRemoveObject(r, t.code == kTagRemoveObject ? 1 : 2, remove) && takeControlTag())
                    frame.tags.push_back(remove);
                break;
            }
            case kTagDoAction: {
                // The actions are decoded, spending the action budget, before the control-tag
                // budget is asked.
                control::DoAction action{decodeActions(r.here(), r.remaining(), actionBudget)};
                if (takeControlTag()) frame.tags.push_back(std::move(action));
                break;
            }
            case kTagDoInitAction: {
                control::InitAction init;
                init.spriteId = r.readU16();
                if (!r.ok()) break;
                init.actions = decodeActions(r.here(), r.remaining(), actionBudget);
                if (takeControlTag()) frame.tags.push_back(std::move(init));
                break;
            }
            case kTagExportAssets: {
                const uint16_t count = r.readU16();
                // Stops at the tag's count, a failed read, or kMaxExports exports across the
                // movie.
                for (uint16_t i = 0; i < count && r.ok() && def.exports.size() < kMaxExports; ++i) {
                    const uint16_t id = r.readU16();
                    std::string name = r.readString();
                    if (!r.ok()) break;
                    const int at = nesting == 0 ? int(tl.frames.size()) - 1 : 0;
                    // A name already exported keeps its first id and frame. Root exports record
                    // the current frame index; exports in sprites record 0.
                    if (def.exports.emplace(name, id).second) def.exportFrames.emplace(std::move(name), at);
                }
                break;
            }
            case kTagSetBackgroundColor: {
                RGBA col = r.readRGB();
                if (r.ok() && nesting == 0) def.background = col;
                break;
            }
            case kTagFrameLabel: {
                std::string label = r.readString();
                // Labels are keyed in lower-case ASCII and map to the index of the frame being
                // built.
                if (r.ok()) tl.labels.emplace(lowerAscii(label), static_cast<int>(tl.frames.size() - 1));
                break;
            }
            case kTagJPEGTables:
                jpegTables.assign(r.here(), r.here() + r.remaining());
                break;
            case kTagDefineShape:
            case kTagDefineShape2:
            case kTagDefineShape3:
            case kTagDefineShape4: {
                int v = t.code == kTagDefineShape ? 1 : t.code == kTagDefineShape2 ? 2 : t.code == kTagDefineShape3 ? 3 : 4;
                DefineShape s;
                // The record budget is checked before reading, so a spent budget skips shapes
                // silently.
                if (recordsLeft == 0) break;
                if (!readDefineShape(r, v, s)) {
                    note("shape could not be read");
                    break;
                }
                // A shape costs one unit per record and is defined only if the budget accepts it.
                if (!spend(s.shapes.records.size())) break;
                auto c = std::make_unique<Character>();
                ShapeGeometry& shape =
                    c->def.emplace<ShapeGeometry>(buildGeometry(s.shapes.fillStyles, s.shapes.lineStyles, s.shapes.records));
                shape.nonZero = s.usesFillWindingRule;
                c->bounds = s.shapeBounds;
                define(s.shapeId, std::move(c));
                break;
            }
            case kTagDefineMorphShape:
            case kTagDefineMorphShape2: {
                auto c = std::make_unique<Character>();
                DefineMorphShape& morph = c->def.emplace<DefineMorphShape>();
                if (recordsLeft == 0) break;
                if (!readDefineMorphShape(r, t.code == kTagDefineMorphShape ? 1 : 2, morph)) {
                    note("morph shape could not be read");
                    break;
                }
                // A morph pays for its start and end records together.
                if (!spend(morph.startEdges.records.size() + morph.endEdges.records.size())) break;
                c->bounds = morph.startBounds;
                uint16_t id = morph.characterId;
                define(id, std::move(c));
                break;
            }
            case kTagDefineBits:
            case kTagDefineBitsJPEG2:
            case kTagDefineBitsJPEG3:
            case kTagDefineBitsJPEG4:
            case kTagDefineBitsLossless:
            case kTagDefineBitsLossless2:
                defineBitmap(t);
                break;
            case kTagDefineFont:
            case kTagDefineFont2:
            case kTagDefineFont3: {
                auto c = std::make_unique<Character>();
                FontChar& font = c->def.emplace<FontChar>();
                int v = t.code == kTagDefineFont ? 1 : t.code == kTagDefineFont2 ? 2 : 3;
                if (recordsLeft == 0) break;
                if (!readDefineFont(r, v, font.font)) {
                    note("font could not be read");
                    break;
                }
                size_t glyphRecords = 0;
                // Each glyph costs its records plus one: glyphs of 3 and 5 records cost 10.
                for (const Shape& g : font.font.glyphShapeTable) glyphRecords += g.records.size() + 1;
                if (!spend(glyphRecords)) break;
                // Glyphs are built with one default fill style and no line styles.
                std::vector<FillStyle> fills(1);
                for (const Shape& g : font.font.glyphShapeTable) font.glyphs.push_back(buildGeometry(fills, {}, g.records));
                uint16_t id = font.font.fontId;
                define(id, std::move(c));
                break;
            }
            case kTagDefineFontInfo:
            case kTagDefineFontInfo2: {
                // Gives a DefineFont (1) the character codes its glyphs stand for.
                Reader peek = r;
                auto it = def.dictionary.find(peek.readU16());
                FontChar* defined = it == def.dictionary.end() ? nullptr : it->second->as<FontChar>();
                if (!defined) break;
                DefineFont& font = defined->font;
                DefineFontInfo info;
                // The glyph count is passed so the code table read matches the font's glyphs.
                if (readDefineFontInfo(r, t.code == kTagDefineFontInfo ? 1 : 2, font.glyphShapeTable.size(), info)) {
                    font.codeTable = info.codeTable;
                    // The info's name is used only when the font has none of its own.
                    if (font.fontName.empty()) font.fontName = info.fontName;
                    font.bold = info.fontFlagsBold;
                    font.italic = info.fontFlagsItalic;
                }
                break;
            }
            case kTagDefineText:
            case kTagDefineText2: {
                auto c = std::make_unique<Character>();
                DefineText& text = c->def.emplace<DefineText>();
                if (!readDefineText(r, t.code == kTagDefineText ? 1 : 2, text)) {
                    note("text could not be read");
                    break;
                }
                c->bounds = text.textBounds;
                uint16_t id = text.characterId;
                define(id, std::move(c));
                break;
            }
            case kTagDefineButton:
            case kTagDefineButton2: {
                auto c = std::make_unique<Character>();
                DefineButton& button = c->def.emplace<DefineButton>();
                if (!readDefineButton(r, t.code == kTagDefineButton ? 1 : 2, button, &actionBudget)) {
                    note("button could not be read");
                    break;
                }
                uint16_t id = button.buttonId;
                define(id, std::move(c));
                break;
            }
            case kTagDefineEditText: {
                auto c = std::make_unique<Character>();
                DefineEditText& edit = c->def.emplace<DefineEditText>();
                if (!readDefineEditText(r, edit)) {
                    note("edit text could not be read");
                    break;
                }
                c->bounds = edit.bounds;
                uint16_t id = edit.characterId;
                define(id, std::move(c));
                break;
            }
            case kTagDefineSprite: {
                uint16_t id = r.readU16();
                uint16_t count = r.readU16();
                if (!r.ok()) break;
                // The root is nesting 0, so timelines nest at most kMaxNesting - 1 levels; a
                // deeper sprite aborts the whole load.
                if (nesting + 1 >= kMaxNesting) {
                    error = "sprites are nested too deeply";
                    return false;
                }
                std::vector<Tag> inner;
                std::string innerError, innerTruncation;
                // rest spans the sprite's remaining bytes; t.offset + 4 skips the id and frame
                // count, keeping inner offsets in body's frame.
                Reader rest = r.sub(r.remaining());
                // A sprite cut short plays the tags that made it, as a movie does.
                bool ended = false;
                readTags(rest, t.offset + 4, inner, innerError, innerTruncation, &ended);
                if (!innerTruncation.empty()) note("sprite " + std::to_string(id) + ": " + innerTruncation);
                auto c = std::make_unique<Character>();
                // An error inside the sprite aborts the whole load and the sprite is not defined.
                if (!readTimeline(inner, c->def.emplace<TimelineDef>(), count, nesting + 1, ended, error)) return false;
                define(id, std::move(c));
                break;
            }
            case kTagDefineSound:
            case kTagStartSound:
            case kTagStartSound2:
            case kTagSoundStreamHead:
            case kTagSoundStreamHead2:
            case kTagSoundStreamBlock:
            case kTagDefineButtonSound:
                readSoundTag(t, tl, stream);
                break;
            case kTagFileAttributes:
                // The 0x08 flag of FileAttributes is honoured only at the root.
                if (nesting == 0 && (r.readU8() & 0x08)) actionScript3();
                break;
            default:
                unsupportedTag(t.code);  // skipped by its length
                break;
            }
        }
        // The frames the tags make are played, whatever the header (or the sprite) declares:
        // one for each ShowFrame, and one more for tags after the last ShowFrame. The declared
        // count is what _totalframes shows.
        const size_t shown = tl.frames.size() - 1;  // a frame was begun after each ShowFrame
        // The open frame has tags only if some came after the last ShowFrame. Tags A, ShowFrame,
        // B, ShowFrame give shown 2, not unclosed, 2 frames; a trailing C makes 3.
        const bool unclosed = !tl.frames.back().tags.empty();
        // A timeline loops only if its tag list ended with no trailing frame.
        tl.loops = ended && !unclosed;
        const size_t made = shown + (unclosed ? 1 : 0);
        // An empty timeline still counts one frame.
        tl.frameCount = static_cast<int>(std::max<size_t>(made, 1));
        tl.declaredFrames = std::max(frameCount, 0);
        while (!tl.frames.empty() && tl.frames.back().tags.empty()) tl.frames.pop_back();
        tl.frames.shrink_to_fit();
        if (stream) {
            auto& blocks = stream->blocks;
            while (!blocks.empty() && blocks.back().frame >= tl.frameCount) blocks.pop_back();
            // A stream is attached whenever a head was read, even with no blocks left.
            tl.stream = stream;
        }
        return true;
    }
};

}  // namespace

bool loadMovieDef(const uint8_t* data, size_t size, MovieDef& out, std::string& error, size_t pixelRoom) {
    if (!readMovieFile(data, size, out.file, error)) return false;
    const Rect& r = out.file.header.frameSize;
    // A stage with zero or negative width or height is refused.
    if (r.xMax <= r.xMin || r.yMax <= r.yMin) {
        error = "movie has an empty stage";
        return false;
    }
    // Aggregate order: def, body, jpegTables empty, swfVersion.
    Loader loader{out, out.file.body, {}, out.file.header.version};
    // Only a pixelRoom below the movie cap replaces it; playerBound then lets running out mark
    // def.bitmapsOutOfRoom.
    if (pixelRoom < kMaxMoviePixels) {
        loader.bitmapPixelsLeft = pixelRoom;
        loader.playerBound = true;
    }
    if (!out.file.truncation.empty()) loader.note("the movie is cut short: " + out.file.truncation);
    int frames = out.file.header.frameCount;
    // The root is read at nesting 0 with the header's frame count as its declared count.
    if (!loader.readTimeline(out.file.tags, out.root, frames, 0, out.file.ended, error)) return false;
    return true;
}

}  // namespace swf

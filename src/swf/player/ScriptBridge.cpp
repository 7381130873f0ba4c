/*
 * Connects the script machine to the display tree: each ClipObject a script holds is resolved
 * through timelineOf, fieldOf or objectOf to a Timeline or DisplayObject, and property, frame,
 * depth, transform, drawing and mask calls read or write those directly. Positions and sizes are
 * kept in twips (20 per pixel) and converted on the way in and out. Bounds come from walking the
 * display tree under a composed matrix, with recursion capped by kMaxNesting. Once a script sets a
 * scale or rotation, those values are kept on the object and the matrix is rebuilt from them
 * rather than read back. The bridge also marks the clips, field objects and registered classes it
 * reaches for the script tracer, and refreshes text fields bound to variables.
 */
#include "player/ScriptBridge.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "format/Ascii.h"
#include "player/MovieLoader.h"
#include "player/Drawing.h"
#include "player/HitTest.h"
#include "render/ShapeQuery.h"
#include "script/Machine.h"
#include "script/TextFieldObject.h"
#include "text/Field.h"

namespace swf {

namespace {

// Marks t's clip and the field object of each display-list entry, then recurses into child
// timelines; the depth check keeps the recursion bounded however deep the tree is.
void traceTree(Timeline* t, script::Tracer& tracer, int depth) {
    if (!t || depth > kMaxNesting + 1) return;
    if (t->clip()) tracer.mark(t->clip());
    for (auto& [d, obj] : t->displayList()) {
        if (script::ClipObject* o = obj->fieldObject()) tracer.mark(o);
        if (Timeline* child = obj->timeline()) traceTree(child, tracer, depth + 1);
    }
}

// Twips as the player keeps them: whole numbers (toward zero), inside 32 bits.
float toTwips(double pixels) {
    // Example: 10.06 px gives 201.2 twips, truncated to 201; -0.07 px gives -1.4, truncated to -1.
    // The clamps keep the value inside the int32 range that setScrollRect later casts it to.
    double t = std::trunc(pixels * 20);
    if (t > 2147483647.0) t = 2147483647.0;
    if (t < -2147483648.0) t = -2147483648.0;
    return static_cast<float>(t);
}

using Box = Bounds<double>;

// Declared ahead because objectBounds and contentBounds call each other.
void contentBounds(const Timeline& t, const Matrix& m, Box& box, int nesting, bool strokes = true);

// What the object draws, with its own matrix, under m.
void objectBounds(const DisplayObject& obj, const Matrix& m, Box& box, int nesting, bool strokes) {
    if (nesting > kMaxNesting) return;
    const Matrix om = concat(m, obj.matrix);
    Rect edges;
    // With strokes excluded, a shape is measured by its edges through shapeEdgeBounds instead of
    // the character's stored bounds; if that call fails, nothing is added and there is no
    // fallback. A character with no bounds that holds a timeline is measured by recursing one
    // nesting level deeper.
    if (const ShapeGeometry* shape = !strokes && obj.character ? obj.character->as<ShapeGeometry>() : nullptr) {
        if (shapeEdgeBounds(*shape, edges)) box.addRect(edges, om);
    } else if (obj.character && obj.character->bounds) {
        box.addRect(*obj.character->bounds, om);
    } else if (const Timeline* t = obj.timeline()) {
        contentBounds(*t, om, box, nesting + 1, strokes);
    }
}

// What the timeline's clip draws itself and what its children draw, under m.
void contentBounds(const Timeline& t, const Matrix& m, Box& box, int nesting, bool strokes) {
    if (nesting > kMaxNesting) return;
    Rect drawn;
    // The clip's own script drawing is added under m as given, because m already carries this
    // clip's matrix. Each child then adds its own matrix in objectBounds. Children marked
    // unloading are skipped.
    if (const DisplayObject* self = t.displayObject(); self && self->drawing && self->drawing->bounds(strokes, drawn))
        box.addRect(drawn, m);
    for (auto& [d, obj] : t.displayList())
        if (!obj->unloading) objectBounds(*obj, m, box, nesting, strokes);
}

// A clip's matrix undone for globalToLocal and localToLocal; a flat one (a scale of 0) takes every
// point to its translation undone.
Matrix inverseOf(const Matrix& m) {
    Matrix r;
    // Example: a matrix with scales of 0 and tx=100, ty=40 becomes one that sends every point to
    // (-100, -40).
    if (!invert(m, r, 0)) return Matrix{0, 0, 0, 0, -m.tx, -m.ty};
    return r;
}

// Length of a matrix column as a percentage: a=0.6, b=0.8 gives 100. The sign is lost, so a
// mirrored axis reads as a positive scale.
double scaleOf(double p, double q) { return std::sqrt(p * p + q * q) * 100.0; }

// Sets the object's matrix from its scale and rotation as kept.
void applyUserTransform(DisplayObject& d) {
    // Only the four linear entries are rebuilt; tx and ty are kept. Example: xscale 200 and
    // rotation 90 give a≈0, b=2, c=-ys, d≈0. A non-finite rotation is treated as 0 (cos 1, sin 0).
    const double r = d.rotation * kPi / 180.0;
    const double xs = d.xscale / 100.0, ys = d.yscale / 100.0;
    const double cr = std::isfinite(r) ? std::cos(r) : 1, sr = std::isfinite(r) ? std::sin(r) : 0;
    d.matrix.a = static_cast<float>(xs * cr);
    d.matrix.b = static_cast<float>(xs * sr);
    d.matrix.c = static_cast<float>(-ys * sr);
    d.matrix.d = static_cast<float>(ys * cr);
}

// Scale and rotation read from the matrix, kept from now on.
void takeUserTransform(DisplayObject& d) {
    // Reads the matrix only once. After that the kept values are the source, so repeated scale or
    // rotation sets start from them and not from a matrix already rounded to float.
    if (d.hasUserTransform) return;
    d.xscale = scaleOf(d.matrix.a, d.matrix.b);
    d.yscale = scaleOf(d.matrix.c, d.matrix.d);
    // The angle of the first column: a=0, b=1 gives 90.
    d.rotation = std::atan2(double(d.matrix.b), double(d.matrix.a)) * 180.0 / kPi;
    d.hasUserTransform = true;
}

}  // namespace

// Collects obj and its ancestors, at most kMaxNesting+2 of them. It then concatenates from the
// outermost ancestor inward, so the result maps obj's local twips to the top-level space.
Matrix fullMatrix(const DisplayObject* obj) {
    std::vector<const DisplayObject*> chain;
    for (int i = 0; obj && i <= kMaxNesting + 1; ++i) {
        chain.push_back(obj);
        obj = obj->parent ? obj->parent->displayObject() : nullptr;
    }
    Matrix m;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) m = concat(m, (*it)->matrix);
    return m;
}


// A child with a timeline answers with its clip. A text field answers with its own object only in
// movies of version 6 and later; older movies answer with the parent's clip. parent must be
// non-null whenever the child is a field.
script::ClipObject* ScriptBridge::scriptObjectOf(Timeline* parent, DisplayObject& obj) {
    if (Timeline* t = obj.timeline()) return t->clip();
    script::ClipObject* fieldObject = obj.fieldObject();
    if (!fieldObject) return nullptr;
    return movie_.file.header.version >= 6 ? fieldObject : parent->clip();
}

script::ClipObject* ScriptBridge::parentOf(script::ClipObject* clip) {
    // For a field, walks up through its parents until one has a clip; the walk is capped like
    // fullMatrix and gives null when it finds none.
    if (DisplayObject* f = fieldOf(clip)) {
        // A field inside a button belongs to the clip the button is in.
        int i = 0;
        for (Timeline* t = f->parent; t && i <= kMaxNesting + 1; t = t->parent(), ++i)
            if (t->clip()) return t->clip();
        return nullptr;
    }
    Timeline* t = timelineOf(clip);
    return t && t->parent() ? t->parent()->clip() : nullptr;
}

script::ClipObject* ScriptBridge::rootOf(script::ClipObject* clip) { return loadedRootOf(clip, root_, ctx_); }

// When a loader is present, levels come from it; without one, level 0 is the only level and it is
// the root.
script::ClipObject* ScriptBridge::level(int n) {
    if (loader_) {
        Timeline* t = loader_->level(n);
        return t ? t->clip() : nullptr;
    }
    return n == 0 && root_ ? root_->clip() : nullptr;
}

script::ClipObject* ScriptBridge::childNamed(script::ClipObject* clip, const std::string& name) {
    Timeline* t = timelineOf(clip);
    if (!t) return nullptr;
    script::Machine* machine = ctx_ ? ctx_->machine : nullptr;
    // Without a machine, names compare case-sensitively.
    const bool cs = machine ? machine->caseSensitive() : true;
    // Every member looked up on a clip that is not its own searches its children: a clip of
    // many children makes each such lookup cost as many values, as a native loop does.
    if (machine && !machine->spendValues(t->displayList().size())) return nullptr;
    // The display list runs in depth order, so on duplicate names the shallowest match that has a
    // script object wins. Named children with no script object, such as shapes, are passed over.
    for (auto& [depth, obj] : t->displayList()) {
        if (obj->name.empty() || !(cs ? obj->name == name : equalsIgnoringAsciiCase(obj->name, name))) continue;
        if (script::ClipObject* o = scriptObjectOf(t, *obj)) return o;
    }
    return nullptr;
}

void ScriptBridge::childNames(script::ClipObject* clip, std::vector<std::string>& out) {
    Timeline* t = timelineOf(clip);
    if (!t) return;
    for (auto& [depth, obj] : t->displayList())
        if (Timeline* child = obj->timeline(); child && child->clip() && !obj->name.empty()) out.push_back(obj->name);
}

script::Value ScriptBridge::getProperty(script::ClipObject* clip, int property) {
    using namespace script;
    Timeline* t = timelineOf(clip);
    DisplayObject* field = fieldOf(clip);
    // A clip that no longer resolves reads undefined for every property.
    if (!t && !field) return Value();
    DisplayObject* d = t ? t->displayObject() : field;
    // A field's properties are read from it laid out (autoSize settles its box then).
    if (text::Field* f = field ? field->field() : nullptr) f->layout();
    // A clip with no display object reads its values from an identity matrix.
    const Matrix m = d ? d->matrix : Matrix{};
    switch (property) {
    // Twips to pixels: tx=250 gives 12.5.
    case kPropX: return Value(double(m.tx) / 20.0);
    case kPropY: return Value(double(m.ty) / 20.0);
    // Scale and rotation come from the kept values once a script has set one; until then they are
    // read from the matrix.
    case kPropXScale: return Value(d && d->hasUserTransform ? d->xscale : scaleOf(m.a, m.b));
    case kPropYScale: return Value(d && d->hasUserTransform ? d->yscale : scaleOf(m.c, m.d));
    case kPropRotation:
        return Value(d && d->hasUserTransform ? d->rotation : std::atan2(double(m.b), double(m.a)) * 180.0 / kPi);
    case kPropCurrentFrame:
    case kPropTotalFrames:
    case kPropFramesLoaded:
        if (!t) return Value();
        // A clip a script made empty stands before its one (empty) frame: _currentframe 0,
        // _totalframes and _framesloaded 1 (one case shows it).
        if (t->def() == &emptyTimeline() && t->displayObject() && t->displayObject()->parent)
            return Value(property == kPropCurrentFrame ? 0 : 1);
        // currentFrame is zero-based. The max makes a timeline that has not entered a frame (-1)
        // read 1.
        if (property == kPropCurrentFrame) return Value(std::max(1, t->currentFrame() + 1));
        if (property == kPropFramesLoaded) {
            // The loaded count is reported only while it is below frameCount; otherwise the
            // declared frame count is returned.
            const int loaded = framesLoaded(clip);
            if (loaded < t->frameCount()) return Value(loaded);
        }
        return Value(t->declaredFrames());
    // The alpha multiplier as a percentage: 0.5 reads 50.
    case kPropAlpha: return Value(d ? double(d->colorTransform.mult[3]) * 100.0 : 100.0);
    case kPropVisible: return Value(d ? d->visible : true);
    case kPropTarget: return Value(clip->slashPath());
    case kPropName: return Value(d ? d->name : std::string());
    case kPropWidth:
    case kPropHeight: {
        Box box;
        // A field is measured by its laid-out box and a clip by its content, both under the
        // object's own matrix, so the size is in parent pixels and includes scale and rotation.
        // The twips are rounded before dividing: 2005.4 gives 2005, which is 100.25 px.
        if (text::Field* f = field ? field->field() : nullptr) box.addRect(f->shownBounds(), m);
        else if (d) contentBounds(*t, m, box, 0);
        // Nothing drawn reads as a size of 0.
        if (!box.any) return Value(0.0);
        const double size = property == kPropWidth ? box.x1 - box.x0 : box.y1 - box.y0;
        return Value(std::round(size) / 20.0);
    }
    case kPropUrl: return Value(t->loadedMovie() ? t->loadedMovie()->url : movie_.url);
    // These properties answer with fixed values whatever the clip holds.
    case kPropHighQuality: return Value(1.0);
    case kPropFocusRect: return Value(true);
    case kPropSoundBufTime: return Value(5.0);
    case kPropQuality: return Value("HIGH");
    case kPropDropTarget: return Value("");
    // Unknown property numbers read 0.
    default: return Value(0.0);
    }
}

void ScriptBridge::setProperty(script::ClipObject* clip, int property, const script::Value& value) {
    using namespace script;
    Timeline* t = timelineOf(clip);
    DisplayObject* field = fieldOf(clip);
    DisplayObject* d = t ? t->displayObject() : field;
    // A machine is needed to convert the value, so without one nothing changes.
    if (!d || !ctx_ || !ctx_->machine) return;
    Machine& mc = *ctx_->machine;
    // The name is converted as a string before the numeric check, so any value can be a name.
    if (property == kPropName) {
        d->name = mc.toString(value);
        return;
    }
    const double v = mc.toNumber(value);
    if (std::isnan(v)) return;  // the player leaves the property as it was
    switch (property) {
    case kPropVisible:  // a number too: "0000" hides, "false" (NaN) changes nothing
        d->visible = v != 0;
        break;
    case kPropX:
        d->matrix.tx = toTwips(v);
        d->scriptMatrix = true;
        break;
    case kPropY:
        d->matrix.ty = toTwips(v);
        d->scriptMatrix = true;
        break;
    case kPropXScale:
    case kPropYScale:
        // The current scale and rotation are kept before one of them changes, so the other two
        // stay as they were. Example: from a=2, d=1, setting _xscale to 50 leaves yscale at 100
        // and rotation at 0, giving a=0.5, d=1.
        takeUserTransform(*d);
        (property == kPropXScale ? d->xscale : d->yscale) = v;
        applyUserTransform(*d);
        d->scriptMatrix = true;
        break;
    case kPropRotation: {
        takeUserTransform(*d);
        // fmod keeps the sign, and the result is then brought into -180..180: 370 gives 10, -190
        // gives 170, 540 gives 180, and -180 stays -180.
        double r = std::fmod(v, 360.0);
        if (r > 180) r -= 360;
        else if (r < -180) r += 360;
        d->rotation = r;
        applyUserTransform(*d);
        d->scriptMatrix = true;
        break;
    }
    case kPropAlpha:
        // Stored in 1/256 steps: 50 gives trunc(128)/256 = 0.5, and 33 gives trunc(84.48)=84,
        // which is 0.328125.
        d->colorTransform.mult[3] = static_cast<float>(std::trunc(v * 2.56) / 256.0);
        d->scriptColor = true;
        break;
    case kPropWidth:
    case kPropHeight: {
        if (text::Field* f = field ? field->field() : nullptr) {
            // A field's size is its box's, not a scale.
            text::FieldBox b = f->box();
            (property == kPropWidth ? b.width : b.height) = std::max(0.0, v);
            f->setBox(b);
            break;
        }
        Box box;
        // Measured under the identity matrix, so the size is the unscaled content size in twips.
        contentBounds(*t, Matrix{}, box, 0);
        if (!box.any) {
            // A clip with nothing in it has no size to scale: setting either one flattens it,
            // both scales become 0 (content placed later stays unseen until a script sets them).
            takeUserTransform(*d);
            d->xscale = d->yscale = 0;
            applyUserTransform(*d);
            d->scriptMatrix = true;
            break;
        }
        const double size = property == kPropWidth ? box.x1 - box.x0 : box.y1 - box.y0;
        // Content with no extent on this axis, such as a vertical line for _width, leaves the
        // scale unchanged.
        if (size <= 0) break;
        takeUserTransform(*d);
        (property == kPropWidth ? d->xscale : d->yscale) = v * 20.0 / size * 100.0;
        applyUserTransform(*d);
        d->scriptMatrix = true;
        break;
    }
    default:
        break;
    }
}

void ScriptBridge::gotoFrame(script::ClipObject* clip, int frame, bool play) {
    Timeline* t = timelineOf(clip);
    if (!t || !ctx_) return;
    // The frame is moved first and the play state set afterwards, so the new state holds after the
    // jump.
    t->gotoFrame(frame, *ctx_);
    t->setPlaying(play);
}

bool ScriptBridge::gotoLabel(script::ClipObject* clip, const std::string& label, bool play) {
    Timeline* t = timelineOf(clip);
    if (!t || !ctx_) return false;
    int f = t->findLabel(label);
    // An unknown label returns false without moving the clip or changing its play state.
    if (f < 0) return false;
    t->gotoFrame(f, *ctx_);
    t->setPlaying(play);
    return true;
}

void ScriptBridge::setPlaying(script::ClipObject* clip, bool play) {
    if (Timeline* t = timelineOf(clip)) t->setPlaying(play);
}

bool ScriptBridge::playing(script::ClipObject* clip) {
    Timeline* t = timelineOf(clip);
    return t && t->playing();
}

int ScriptBridge::currentFrame(script::ClipObject* clip) {
    Timeline* t = timelineOf(clip);
    // Zero-based, and never below 0; getProperty adds the 1.
    return t ? std::max(0, t->currentFrame()) : 0;
}

int ScriptBridge::totalFrames(script::ClipObject* clip) {
    Timeline* t = timelineOf(clip);
    return t ? t->frameCount() : 0;
}

// The player reads a movie file in steps of 64 KiB: while the first frame's scripts run, only
// the frames that end in the first step are loaded (what ifFrameLoaded and _framesloaded see);
// the rest has arrived by the next frame. Clips' own frames come whole with their definition.
int ScriptBridge::framesLoaded(script::ClipObject* clip) {
    constexpr uint32_t kFirstStepBytes = 65536;
    constexpr uint32_t kFileHeaderBytes = 8;  // before the part the tags' offsets count from
    const int total = totalFrames(clip);
    Timeline* t = timelineOf(clip);
    // Only the main movie's root timeline during the first frame is limited; everything else
    // reports all its frames.
    if (!firstFrame_ || !t || t->def() != &movie_.root) return total;
    int loaded = 0;
    for (uint32_t end : movie_.root.frameEnds) {
        // frameEnds holds each frame's end offset, counted after the header. Example: ends of
        // 30000, 60000 and 70000 give 2 loaded.
        if (end > kFirstStepBytes - kFileHeaderBytes) return std::min(loaded, total);
        ++loaded;
    }
    // Every frame ended inside the first step, so all are loaded.
    return total;
}

std::string ScriptBridge::name(script::ClipObject* clip) {
    DisplayObject* d = objectOf(clip);
    return d ? d->name : std::string();
}

std::vector<std::shared_ptr<const ActionBlock>> ScriptBridge::frameActions(script::ClipObject* clip, int frame) {
    Timeline* t = timelineOf(clip);
    return t ? t->frameActions(frame) : std::vector<std::shared_ptr<const ActionBlock>>{};
}

int ScriptBridge::labelFrame(script::ClipObject* clip, const std::string& label) {
    Timeline* t = timelineOf(clip);
    return t ? t->findLabel(label) : -1;
}

script::ClipObject* ScriptBridge::made(const std::shared_ptr<Timeline>& t) {
    // Null when the new clip's own scripts already removed it.
    return t && t->clip() && t->clip()->display() ? t->clip() : nullptr;
}

script::ClipObject* ScriptBridge::createEmptyClip(script::ClipObject* parent, const std::string& name, int depth) {
    Timeline* t = timelineOf(parent);
    if (!t || !ctx_) return nullptr;
    // A null character makes an empty clip.
    return made(t->createChild(nullptr, name, depth, *ctx_));
}

script::ClipObject* ScriptBridge::clipAtPath(const std::string& path) {
    size_t i = 0;
    // levelAtPathStart picks the starting level and moves i past it. What remains must be
    // '.'-separated names, e.g. ".a.b" gives the parts "a" and "b".
    Timeline* t = levelAtPathStart(path, loader_, root_, i);
    while (t && i < path.size()) {
        if (path[i] != '.') return nullptr;
        size_t j = path.find('.', i + 1);
        if (j == std::string::npos) j = path.size();
        const std::string part = path.substr(i + 1, j - i - 1);
        Timeline* next = nullptr;
        for (auto& [d, obj] : t->displayList()) {
            // Names compare exactly here, unlike childNamed. The path fails with null when a part
            // matches no child, or matches only children that have no clip.
            if (obj->name != part) continue;
            if (Timeline* child = obj->timeline(); child && child->clip()) {
                next = child;
                break;
            }
            // A text field ends a path.
            if (script::ClipObject* o = obj->fieldObject(); o && j == path.size() && movie_.file.header.version >= 6) return o;
        }
        t = next;
        i = j;
    }
    return t ? t->clip() : nullptr;
}

bool ScriptBridge::depth(script::ClipObject* clip, int& out) {
    DisplayObject* d = objectOf(clip);
    if (!d) return false;
    out = d->depth;
    return true;
}

void ScriptBridge::swapDepths(script::ClipObject* clip, int depth) {
    DisplayObject* d = objectOf(clip);
    if (!d) return;
    if (!d->parent) {
        d->depth = depth;  // the root keeps a depth of its own
        return;
    }
    // The parent's display list performs the swap between the current depth and the asked one.
    d->parent->swapDepths(d->depth, depth);
}

script::ClipObject* ScriptBridge::instanceAtDepth(script::ClipObject* clip, int depth) {
    Timeline* t = timelineOf(clip);
    DisplayObject* d = t ? t->at(depth) : nullptr;
    // Only clips are answered; a field or shape at that depth gives null.
    Timeline* child = d ? d->timeline() : nullptr;
    return child ? child->clip() : nullptr;
}

int ScriptBridge::nextHighestDepth(script::ClipObject* clip) {
    Timeline* t = timelineOf(clip);
    if (!t || t->displayList().empty()) return 0;
    // The display list is ordered by depth, so its last entry is the highest. Example: a top of 5
    // gives 6. Only negative depths give 0. The result is capped at kDeepestDepth+1.
    const int top = t->displayList().rbegin()->first;
    return top < 0 ? 0 : int(std::min<int64_t>(int64_t(top) + 1, script::kDeepestDepth + 1));
}

// Each static text child adds its glyphs as character codes from its font's code table, grouped
// into lines. The answer is false only when the clip does not resolve.
bool ScriptBridge::staticText(script::ClipObject* clip, std::vector<std::vector<uint32_t>>& lines) {
    Timeline* t = timelineOf(clip);
    if (!t) return false;
    const MovieDef& movie = t->loadedMovie() ? *t->loadedMovie() : movie_;
    size_t total = 0;
    for (const auto& [depth, obj] : t->displayList()) {
        const DefineText* text = obj->character ? obj->character->as<DefineText>() : nullptr;
        if (!text) continue;
        // A record that moves down starts a line; the records of a line follow each other.
        const FontChar* font = nullptr;
        bool first = true;
        int y = 0;
        for (const TextRecord& r : text->textRecords) {
            if (r.hasFont) {
                // A font set by one record stays in force for the records that follow it.
                const Character* f = movie.find(r.fontId);
                font = f ? f->as<FontChar>() : nullptr;
            }
            if (first || (r.hasYOffset && r.yOffset != y)) lines.emplace_back();
            first = false;
            if (r.hasYOffset) y = r.yOffset;
            const std::vector<uint16_t>* codes = font ? &font->font.codeTable : nullptr;
            for (const TextGlyph& g : r.glyphs) {
                // The glyph count across all text objects is capped; reaching the cap returns true
                // with the lines gathered so far.
                if (total >= kMaxStringBytes) return true;
                // A glyph with no font, or an index past the code table, becomes U+FFFD.
                lines.back().push_back(codes && g.glyphIndex < codes->size() ? (*codes)[g.glyphIndex] : 0xfffd);
                ++total;
            }
        }
    }
    return true;
}

script::ClipObject* ScriptBridge::attachClip(script::ClipObject* parent, const std::string& exportName,
                                             const std::string& name, int depth,
                                             const std::function<void(script::ClipObject*)>& init) {
    Timeline* t = timelineOf(parent);
    if (!t || !ctx_) return nullptr;
    // The symbols of the parent's own movie (a loaded one has its own).
    const MovieDef& movie = t->loadedMovie() ? *t->loadedMovie() : movie_;
    auto it = movie.exports.find(exportName);
    if (it == movie.exports.end()) {
        // Export names compare without case.
        const std::string key = lowerAscii(exportName);
        for (it = movie.exports.begin(); it != movie.exports.end(); ++it)
            if (lowerAscii(it->first) == key) break;
        if (it == movie.exports.end()) return nullptr;
    }
    // A symbol is exported from the frame its ExportAssets tag is in: before the movie's root
    // timeline has reached that frame, the name finds nothing.
    const Timeline* movieRoot = t;
    // Climbs while the parent plays the same movie, ending at that movie's root timeline (the main
    // root or a loaded movie's).
    while (movieRoot->parent() && movieRoot->parent()->loadedMovie() == movieRoot->loadedMovie())
        movieRoot = movieRoot->parent();
    if (auto at = movie.exportFrames.find(it->first); at != movie.exportFrames.end() && movieRoot->reachedFrame() < at->second)
        return nullptr;
    const Character* ch = movie.find(it->second);
    // Only timeline symbols can be attached; other characters give null.
    if (!ch || !ch->is<TimelineDef>()) return nullptr;
    // Constructed at once (its registered class too), inside the attaching script, after the
    // init object filled it in (its class's setters see the values).
    static const std::vector<ClipAction> kNoEvents;
    // Movies of version 6 and before fill the clip in before its first frame is placed: sizes
    // the init object sets find it empty. Later ones fill in a clip that shows its first frame.
    std::function<void(Timeline&)> fill = [&init](Timeline& c) {
        // The init callback runs only when one was given and the new timeline has a clip.
        if (init && c.clip()) init(c.clip());
    };
    const bool early = movie.file.header.version <= 6;
    // fill goes either in the before-first-frame slot or in the after-first-frame slot of
    // createChild, never in both.
    return made(t->createChild(ch, name, depth, *ctx_, &kNoEvents, nullptr, early ? &fill : nullptr, early ? nullptr : &fill));
}

script::ClipObject* ScriptBridge::duplicateClip(script::ClipObject* clip, const std::string& name, int depth) {
    Timeline* t = timelineOf(clip);
    DisplayObject* d = t ? t->displayObject() : nullptr;
    // A clip with no parent, the root, cannot be duplicated.
    if (!d || !d->parent || !ctx_) return nullptr;
    // The deepest a copy goes is 2130690044 (2130706428 as the timeline counts, from 16384):
    // one deeper makes nothing.
    if (depth > script::kDeepestDepth) return nullptr;
    // Copies: the original may be the one the new clip replaces.
    const DisplayObject like = [d] {
        DisplayObject o;
        o.matrix = d->matrix;
        o.colorTransform = d->colorTransform;
        o.visible = d->visible;
        o.drawing = d->drawing;  // what scripts drew goes with the copy
        return o;
    }();
    // The copy gets the original's clip events as well.
    const std::vector<ClipAction> events = t->clipEvents();
    const Character* ch = d->character;
    // Non-timeline characters are refused; a clip with no character is copied as an empty clip.
    if (ch && !ch->is<TimelineDef>()) return nullptr;
    return made(d->parent->createChild(ch, name, depth, *ctx_, &events, &like));
}

void ScriptBridge::removeClip(script::ClipObject* clip) {
    DisplayObject* d = objectOf(clip);
    if (!d || !d->parent || !ctx_) return;
    // Only depths 0 through kMaxScriptDepth are removable, so negative, timeline-placed depths are
    // left alone. Nothing is removed while the parent is unloading.
    if (d->depth < 0 || d->depth > kMaxScriptDepth || d->parent->unloading()) return;
    d->parent->removeObject(d->depth, *ctx_);
}

int ScriptBridge::swfVersion(script::ClipObject* clip) {
    // A text field answers with the version of the movie its parent clip plays.
    Timeline* t = timelineOf(clip);
    // Falls back to the field's parent timeline only when the clip has no timeline of its own.
    if (DisplayObject* f = t ? nullptr : fieldOf(clip)) t = f->parent;
    if (!t) return -1;
    return t->loadedMovie() ? t->loadedMovie()->file.header.version : movie_.file.header.version;
}

bool ScriptBridge::bounds(script::ClipObject* clip, script::ClipObject* space, bool withStrokes, double out[4]) {
    Timeline* t = timelineOf(clip);
    if (!t) return false;
    DisplayObject* d = t->displayObject();
    Matrix m;  // the clip's content to the space asked for
    // When no other space is given, or the space is the clip itself, m stays the identity and the
    // bounds are in the clip's own coordinates. Otherwise the content goes to global space through
    // the clip's full matrix and back through the space's inverse.
    if (space && space->live() != clip->live()) {
        DisplayObject* s = objectOf(space);
        if (!s) return false;
        m = concat(inverseOf(fullMatrix(s)), fullMatrix(d));
    }
    Box box;
    contentBounds(*t, m, box, 0, withStrokes);
    // A clip that draws nothing gives false and leaves out untouched.
    if (!box.any) return false;
    out[0] = box.x0 / 20.0;
    out[1] = box.y0 / 20.0;
    out[2] = box.x1 / 20.0;
    out[3] = box.y1 / 20.0;
    return true;
}

void ScriptBridge::convertPoint(script::ClipObject* clip, double& x, double& y, bool toLocal) {
    DisplayObject* d = objectOf(clip);
    if (!d) return;
    Matrix m = fullMatrix(d);
    // With toLocal the full matrix is inverted. Example: a clip at tx=200, ty=400 twips turns the
    // global point (15, 25) px into (300-200, 500-400)/20 = (5, 5).
    if (toLocal) m = inverseOf(m);
    const double tx = x * 20, ty = y * 20;
    x = (m.a * tx + m.c * ty + m.tx) / 20.0;
    y = (m.b * tx + m.d * ty + m.ty) / 20.0;
}

bool ScriptBridge::hitTest(script::ClipObject* clip, double x, double y, bool shapeFlag) {
    Timeline* t = timelineOf(clip);
    DisplayObject* d = t ? t->displayObject() : nullptr;
    if (!d) return false;
    if (shapeFlag) {
        // The shape test gets the parent's concatenated matrix, or the identity when there is no
        // parent display object, with the point converted to twips.
        const Matrix parent = d->parent && d->parent->displayObject() ? fullMatrix(d->parent->displayObject()) : Matrix{};
        return objectHits(*d, parent, toTwips(x), toTwips(y));
    }
    Box box;
    contentBounds(*t, fullMatrix(d), box, 0);
    const double tx = x * 20, ty = y * 20;
    // The bounding-box test runs in global twips with inclusive edges; an empty clip never hits.
    return box.any && tx >= box.x0 && tx <= box.x1 && ty >= box.y0 && ty <= box.y1;
}

void ScriptBridge::matrix(script::ClipObject* clip, bool concatenated, double out[6]) {
    DisplayObject* d = objectOf(clip);
    // A clip that does not resolve reads the identity matrix. tx and ty are given in pixels.
    const Matrix m = d ? (concatenated ? fullMatrix(d) : d->matrix) : Matrix{};
    out[0] = m.a;
    out[1] = m.b;
    out[2] = m.c;
    out[3] = m.d;
    out[4] = m.tx / 20.0;
    out[5] = m.ty / 20.0;
}

void ScriptBridge::setMatrix(script::ClipObject* clip, const double m[6]) {
    DisplayObject* d = objectOf(clip);
    if (!d) return;
    // A single non-finite entry leaves the matrix and the kept values unchanged.
    for (int i = 0; i < 6; ++i)
        if (!std::isfinite(m[i])) return;
    // _xscale, _yscale and _rotation keep what they read before: a matrix set whole is not read
    // back into them (a later scale or rotation rebuilds the matrix from those).
    takeUserTransform(*d);
    d->matrix = Matrix{float(m[0]), float(m[1]), float(m[2]), float(m[3]), toTwips(m[4]), toTwips(m[5])};
    d->scriptMatrix = true;
}

bool ScriptBridge::setMask(script::ClipObject* clip, script::ClipObject* mask) {
    Timeline* t = timelineOf(clip);
    DisplayObject* d = objectOf(clip);
    if (!t || !d) return false;
    // The old mask link is undone on both sides first, so each mask pairs with one clip at a time.
    if (auto old = d->scriptMask.lock())
        if (DisplayObject* od = old->displayObject()) od->masking.reset();
    d->scriptMask.reset();
    Timeline* mt = timelineOf(mask);
    DisplayObject* md = mt ? mt->displayObject() : nullptr;
    // A null mask, or the clip masking itself, leaves the clip unmasked and still returns true.
    if (!md || mt == t) return true;
    // A mask already masking another clip is taken from it: that clip's link is cleared.
    if (auto previous = md->masking.lock())
        if (DisplayObject* pd = previous->displayObject()) pd->scriptMask.reset();
    // Both links are weak, so neither clip keeps the other alive.
    d->scriptMask = mt->weak_from_this();
    md->masking = t->weak_from_this();
    return true;
}

bool ScriptBridge::scrollRect(script::ClipObject* clip, double out[4]) {
    DisplayObject* d = timelineOf(clip) ? objectOf(clip) : nullptr;
    if (!d || !d->hasScrollRect) return false;
    const Rect& r = d->scrollRect;
    out[0] = r.xMin / 20.0;
    out[1] = r.yMin / 20.0;
    // Computed in double so the difference of two int32 edges cannot overflow. The output is x, y,
    // width and height in pixels.
    out[2] = (double(r.xMax) - r.xMin) / 20.0;
    out[3] = (double(r.yMax) - r.yMin) / 20.0;
    return true;
}

void ScriptBridge::setScrollRect(script::ClipObject* clip, const double* r) {
    DisplayObject* d = timelineOf(clip) ? objectOf(clip) : nullptr;
    if (!d) return;
    // Cleared first, so a null pointer or a non-finite entry leaves the clip with no scroll rect.
    d->hasScrollRect = false;
    if (!r) return;
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(r[i])) return;
    const float x = toTwips(r[0]), y = toTwips(r[1]);
    // Example: {10, 5, 100, 50} px gives x from 200 to 2200 and y from 100 to 1100 twips. A
    // negative width or height becomes 0.
    d->scrollRect = Rect{static_cast<int32_t>(x), static_cast<int32_t>(x + toTwips(std::max(0.0, r[2]))),
                         static_cast<int32_t>(y), static_cast<int32_t>(y + toTwips(std::max(0.0, r[3])))};
    d->hasScrollRect = true;
}

void ScriptBridge::colorTransform(script::ClipObject* clip, double out[8]) {
    DisplayObject* d = objectOf(clip);
    // A clip that does not resolve reads the default transform.
    const ColorTransform c = d ? d->colorTransform : ColorTransform{};
    for (int i = 0; i < 4; ++i) {
        out[i] = c.mult[i];
        out[4 + i] = c.add[i];
    }
}

void ScriptBridge::setColorTransform(script::ClipObject* clip, const double c[8]) {
    DisplayObject* d = objectOf(clip);
    if (!d) return;
    for (int i = 0; i < 4; ++i) {
        // Kept as the player keeps them: multipliers in 1/256 steps, offsets whole.
        if (std::isfinite(c[i])) d->colorTransform.mult[i] = static_cast<float>(std::trunc(c[i] * 256.0) / 256.0);
        if (std::isfinite(c[4 + i])) d->colorTransform.add[i] = static_cast<float>(std::trunc(c[4 + i]));
    }
    d->scriptColor = true;
}

void ScriptBridge::draw(script::ClipObject* clip, const script::DrawCommand& command) {
    namespace draw = script::draw;
    DisplayObject* d = objectOf(clip);
    if (!d) return;
    if (!d->drawing) {
        // Ending or clearing nothing makes no drawing.
        if (std::holds_alternative<draw::EndFill>(command) || std::holds_alternative<draw::Clear>(command)) return;
        // The drawing is made on the first command that adds something, and draws from the
        // bridge's shared drawing budget.
        d->drawing = std::make_shared<Drawing>(drawingBudget_);
    }
    Drawing& dr = *d->drawing;
    // Coordinates are converted from pixels to twips before they reach the drawing.
    if (const auto* c = std::get_if<draw::MoveTo>(&command)) dr.moveTo(toTwips(c->x), toTwips(c->y));
    else if (const auto* c = std::get_if<draw::LineTo>(&command)) dr.lineTo(toTwips(c->x), toTwips(c->y));
    else if (const auto* c = std::get_if<draw::CurveTo>(&command))
        dr.curveTo(toTwips(c->controlX), toTwips(c->controlY), toTwips(c->x), toTwips(c->y));
    else if (const auto* c = std::get_if<draw::BeginFill>(&command)) dr.beginFill(c->fill);
    else if (std::holds_alternative<draw::EndFill>(command)) dr.endFill();
    else if (const auto* c = std::get_if<draw::LineStyle>(&command)) dr.lineStyle(c->line);
    else if (const auto* c = std::get_if<draw::LineFill>(&command)) dr.lineFill(c->fill);
    else if (std::holds_alternative<draw::Clear>(command)) dr.clear();
}

int32_t ScriptBridge::opaqueBackground(script::ClipObject* clip) {
    DisplayObject* d = objectOf(clip);
    if (!d || !d->hasOpaqueBackground) return -1;
    const RGBA& c = d->opaqueBackground;
    // -1 means no background; otherwise red sits in bits 16-23, green in bits 8-15 and blue in
    // bits 0-7.
    return int32_t((uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b);
}

void ScriptBridge::setOpaqueBackground(script::ClipObject* clip, int32_t rgb) {
    DisplayObject* d = objectOf(clip);
    if (!d) return;
    // A negative value clears the background. The alpha is always stored as 255.
    d->hasOpaqueBackground = rgb >= 0;
    if (rgb >= 0) d->opaqueBackground = RGBA{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255};
}

int ScriptBridge::blendMode(script::ClipObject* clip) {
    DisplayObject* d = objectOf(clip);
    return d ? d->blendMode : 0;
}

void ScriptBridge::setBlendMode(script::ClipObject* clip, int mode) {
    // The mode is truncated to 8 bits.
    if (DisplayObject* d = objectOf(clip)) d->blendMode = static_cast<uint8_t>(mode);
}

bool ScriptBridge::filters(script::ClipObject* clip, std::vector<Filter>& out) {
    DisplayObject* d = objectOf(clip);
    if (!d) return false;
    // With no filters set, out is left as the caller passed it and the answer is still true.
    if (d->filters) out = *d->filters;
    return true;
}

void ScriptBridge::setFilters(script::ClipObject* clip, const std::vector<Filter>& filters) {
    if (DisplayObject* d = objectOf(clip))
        d->filters = filters.empty() ? nullptr : std::make_shared<const std::vector<Filter>>(filters);
}

bool ScriptBridge::registerClass(const std::string& symbol, script::Object* ctor) {
    // A null constructor unregisters the symbol and always succeeds.
    if (!ctor) {
        classes_.erase(symbol);
        return true;
    }
    // New names are refused once kMaxExports are registered; replacing a name already present is
    // still allowed.
    if (classes_.size() >= kMaxExports && !classes_.count(symbol)) return false;
    classes_[symbol] = ctor;
    return true;
}

script::Object* ScriptBridge::classFor(uint16_t characterId, const MovieDef* movie) const {
    // Character id 0 never has a class.
    if (classes_.empty() || characterId == 0) return nullptr;
    // Scans the given movie's exports (or the main movie's) for names bound to this id and returns
    // the class of the first one registered.
    for (const auto& [name, id] : (movie ? *movie : movie_).exports) {
        if (id != characterId) continue;
        auto it = classes_.find(name);
        if (it != classes_.end()) return it->second;
    }
    return nullptr;
}

script::ClipObject* ScriptBridge::createTextField(script::ClipObject* parent, const std::string& name, int depth,
                                                  double x, double y, double width, double height) {
    Timeline* t = timelineOf(parent);
    if (!t || !ctx_) return nullptr;
    DisplayObject* d = t->createTextField(name, depth, x, y, width, height, *ctx_);
    // Answers with the new field's script object, or null when the timeline made no field.
    return d ? d->fieldObject() : nullptr;
}

namespace {

void refreshFields(Timeline& t, script::Machine& m, int nesting) {
    if (nesting > kMaxNesting) return;
    // Held: a getter the refresh runs may change the list.
    std::vector<std::shared_ptr<DisplayObject>> objects;
    for (auto& [depth, obj] : t.displayList()) objects.push_back(obj);
    for (auto& obj : objects) {
        const auto* tf = obj->as<display::TextField>();
        // Only fields bound to a variable are refreshed, and only while their field object still
        // points at this display object.
        if (tf && tf->fieldObject && tf->field && !tf->field->variable.empty() && tf->fieldObject->display() == obj.get())
            script::refreshTextVariable(m, static_cast<script::TextFieldObject*>(tf->fieldObject));
        if (Timeline* child = obj->timeline()) refreshFields(*child, m, nesting + 1);
    }
}

}  // namespace

void ScriptBridge::refreshTextFields() {
    // Nothing is refreshed once the machine has stopped.
    if (!root_ || !ctx_ || !ctx_->machine || ctx_->machine->stopped()) return;
    refreshFields(*root_, *ctx_->machine, 0);
}

void ScriptBridge::traceClips(script::Tracer& t) {
    // The root tree is traced first, then each loaded level's tree and the loader's own objects,
    // then every registered class constructor.
    traceTree(root_, t, 0);
    if (loader_) {
        for (const auto& [n, obj] : loader_->levels()) traceTree(obj->timeline(), t, 0);
        loader_->trace(t);
    }
    for (auto& [name, ctor] : classes_) t.mark(ctor);
}

}  // namespace swf

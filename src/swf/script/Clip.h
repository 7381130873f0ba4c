// The bridge between scripts and the display: every timeline (the root and each sprite
// instance) has a ClipObject; what scripts ask of the clip (its frame, its parent, its children
// by name, its properties) goes through the DisplayHost interface the player implements.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "format/Records.h"
#include "script/DrawingApi.h"
#include "script/Object.h"

namespace swf {
struct ActionBlock;
// The player's side of the display, which scripts only link to.
class Timeline;
struct DisplayObject;
}

namespace swf::script {

class ClipObject;

// Property numbers of GetProperty / SetProperty (and of the _x ... names).
enum ClipProperty {
    kPropX = 0, kPropY, kPropXScale, kPropYScale, kPropCurrentFrame, kPropTotalFrames, kPropAlpha,
    kPropVisible, kPropWidth, kPropHeight, kPropRotation, kPropTarget, kPropFramesLoaded, kPropName,
    kPropDropTarget, kPropUrl, kPropHighQuality, kPropFocusRect, kPropSoundBufTime, kPropQuality,
    kPropXMouse, kPropYMouse, kPropCount
};
// The property a name stands for ("_x" ...), or -1.
int clipPropertyIndex(const std::string& name, bool caseSensitive);

// The depths a script can move or copy a clip to (swapDepths, duplicateMovieClip); the next
// highest depth stops one past the deepest.
constexpr int kShallowestDepth = -16384;
constexpr int kDeepestDepth = 2130690044;

class DisplayHost {
public:
    virtual ~DisplayHost() = default;
    virtual ClipObject* parentOf(ClipObject* clip) = 0;
    virtual ClipObject* rootOf(ClipObject* clip) = 0;
    virtual ClipObject* level(int n) = 0;
    virtual ClipObject* childNamed(ClipObject* clip, const std::string& name) = 0;
    // The names of the clip's named child clips (for..in lists them from SWF 6 on).
    virtual void childNames(ClipObject* /*clip*/, std::vector<std::string>& /*out*/) {}
    virtual Value getProperty(ClipObject* clip, int property) = 0;
    virtual void setProperty(ClipObject* clip, int property, const Value& value) = 0;
    // Frames are 0-based here; gotoFrame clamps.
    virtual void gotoFrame(ClipObject* clip, int frame, bool play) = 0;
    // False when there is no such label.
    virtual bool gotoLabel(ClipObject* clip, const std::string& label, bool play) = 0;
    virtual void setPlaying(ClipObject* clip, bool play) = 0;
    virtual bool playing(ClipObject* clip) = 0;
    virtual int currentFrame(ClipObject* clip) = 0;  // 0-based
    virtual int totalFrames(ClipObject* clip) = 0;
    virtual int framesLoaded(ClipObject* clip) = 0;
    virtual std::string name(ClipObject* clip) = 0;
    // The frame actions of one frame of the clip's timeline (0-based), for the Call action.
    virtual std::vector<std::shared_ptr<const ActionBlock>> frameActions(ClipObject* clip, int frame) = 0;
    // The frame of a label, or -1.
    virtual int labelFrame(ClipObject* clip, const std::string& label) = 0;
    // A new empty clip inside clip at the depth (replacing what is there); null when it cannot be.
    virtual ClipObject* createEmptyClip(ClipObject* parent, const std::string& name, int depth) = 0;

    // --- Identity and depths (signed, as scripts see them)
    // The live clip a target path ("_level0.a.b") names now, or null.
    virtual ClipObject* clipAtPath(const std::string& path) = 0;
    virtual bool depth(ClipObject* clip, int& out) = 0;
    // Swaps with what is at the depth in the same parent (or moves there).
    virtual void swapDepths(ClipObject* clip, int depth) = 0;
    virtual ClipObject* instanceAtDepth(ClipObject* clip, int depth) = 0;
    virtual int nextHighestDepth(ClipObject* clip) = 0;
    // attachMovie: the exported symbol of that name as a new child; null when there is none.
    // init, when given, fills the new clip in (the init object): the host calls it at the point
    // of the clip's start its movie's version puts it.
    virtual ClipObject* attachClip(ClipObject* parent, const std::string& exportName, const std::string& name, int depth,
                                   const std::function<void(ClipObject*)>& init = {}) = 0;
    // duplicateMovieClip: a copy of the clip in its parent.
    virtual ClipObject* duplicateClip(ClipObject* clip, const std::string& name, int depth) = 0;
    virtual void removeClip(ClipObject* clip) = 0;
    virtual int swfVersion(ClipObject* clip) = 0;

    // --- Geometry: pixels; matrices as a, b, c, d, tx, ty (tx, ty in pixels)
    // The clip's bounds in the space of `space` (the clip itself when null): xMin, yMin, xMax,
    // yMax; false when it draws nothing.
    virtual bool bounds(ClipObject* clip, ClipObject* space, bool withStrokes, double out[4]) = 0;
    // From the clip's space to the stage's (or back when toLocal).
    virtual void convertPoint(ClipObject* clip, double& x, double& y, bool toLocal) = 0;
    // The stage point inside the clip's bounds, or (shapeFlag) on what it draws.
    virtual bool hitTest(ClipObject* clip, double x, double y, bool shapeFlag) = 0;
    virtual void matrix(ClipObject* clip, bool concatenated, double out[6]) = 0;
    virtual void setMatrix(ClipObject* clip, const double m[6]) = 0;
    // Multipliers (1 = unchanged) then offsets, red, green, blue, alpha.
    virtual void colorTransform(ClipObject* clip, double out[8]) = 0;
    virtual void setColorTransform(ClipObject* clip, const double c[8]) = 0;
    // setMask: the mask clip's shapes mask the clip (null mask: none). A mask masks one clip at a
    // time. False when the clip is not on the display.
    virtual bool setMask(ClipObject* clip, ClipObject* mask) = 0;
    // MovieClip.scrollRect: x, y, width, height in the clip's own pixels (false: none); null
    // takes it away.
    virtual bool scrollRect(ClipObject*, double[4]) { return false; }
    virtual void setScrollRect(ClipObject*, const double*) {}

    // --- Loading other movies and variables (player/MovieLoader)
    // loadMovie, loadVariables and unloadMovie (their Num forms too) into a level (clip null) or
    // a clip, answered on a later frame; listener (a MovieClipLoader) hears how a movie load
    // went. False when the request was not taken (no display, too many waiting).
    struct LoadRequest {
        enum Kind { Movie, Variables, Unload } kind = Movie;
        std::string url;
        ClipObject* clip = nullptr;
        int level = -1;
        int method = 0;  // 0 none, 1 GET, 2 POST
        Object* listener = nullptr;
        const std::string* data = nullptr;  // the movie's bytes, when already fetched
    };
    virtual bool requestLoad(const LoadRequest&) { return false; }
    // The level a clip with no parent stands for (0 for anything else).
    virtual int levelNumber(ClipObject*) { return 0; }
    // Bytes of the movie a clip's timeline shows (getBytesLoaded, getBytesTotal): the file's
    // length for a movie's root, the movie's for a clip its tags placed, 0 for an empty clip.
    virtual double movieBytes(ClipObject*) { return 0; }

    // One call of the clip's drawing API.
    virtual void draw(ClipObject* clip, const DrawCommand& command) = 0;
    // MovieClip.opaqueBackground: 0xRRGGBB, or -1 for none.
    virtual int32_t opaqueBackground(ClipObject* clip) = 0;
    virtual void setOpaqueBackground(ClipObject* clip, int32_t rgb) = 0;
    // MovieClip.blendMode (BlendModeValue numbers, 0 for normal) and filters (ClipEffects.cpp).
    virtual int blendMode(ClipObject*) { return 0; }
    virtual void setBlendMode(ClipObject*, int) {}
    virtual bool filters(ClipObject*, std::vector<Filter>&) { return false; }
    virtual void setFilters(ClipObject*, const std::vector<Filter>&) {}

    // Object.registerClass: clips of the exported symbol are made as instances of the class
    // (null ctor: no longer). False when there is no display to register with.
    virtual bool registerClass(const std::string& symbol, Object* ctor) = 0;

    // --- Text fields
    // createTextField: a new empty text field in the clip at the depth (replacing what is
    // there), its box (pixels) at x, y in the clip; null when it cannot be made.
    virtual ClipObject* createTextField(ClipObject*, const std::string&, int, double, double, double, double) {
        return nullptr;
    }
    // The static texts the clip shows (its own display list, by depth), as lines of character
    // codes (TextSnapshot); false when the clip is no timeline.
    virtual bool staticText(ClipObject*, std::vector<std::vector<uint32_t>>&) { return false; }
};

// What a script clip stands for on the display: a timeline (a movie clip's, a button's, a
// level's) or, for a text field, its display object. Empty once the clip is removed.
class DisplayLink {
public:
    DisplayLink() = default;
    DisplayLink(Timeline* timeline) : timeline_(timeline) {}
    DisplayLink(DisplayObject* field) : field_(field) {}
    Timeline* timeline() const { return timeline_; }
    DisplayObject* field() const { return field_; }
    explicit operator bool() const { return timeline_ || field_; }
    bool operator==(const Timeline* t) const { return t && timeline_ == t; }
    bool operator==(const DisplayObject* o) const { return o && field_ == o; }

private:
    Timeline* timeline_ = nullptr;
    DisplayObject* field_ = nullptr;
};

class ClipObject : public Object {
public:
    ClipObject(Object* proto, DisplayHost* host) : Object(proto), host_(host) {}
    const char* className() const override { return "MovieClip"; }
    bool isClip() const override { return true; }
    // A text field's object (TextFieldObject): a display object, but no timeline.
    virtual bool isTextField() const { return false; }

    // The display side this clip stands for; null once it is removed.
    DisplayLink display() const { return display_; }
    void attach(DisplayLink display) { display_ = display; }
    // Removed: from now on the clip stands for whatever its target path names.
    void detach();
    // The display side is gone for good (the movie is closing): no path to resolve.
    void forget() { display_ = {}; }
    // This clip while it is on the display; a removed one's path resolved again (the clip now
    // there, or null).
    ClipObject* live();
    DisplayHost* host() { return live() ? host_ : nullptr; }

    // "_level0.a.b" style.
    std::string targetPath();
    std::vector<std::string> pathNames();
    // "/a/b" style (SWF 4 targets).
    std::string slashPath();

    bool getSpecial(Machine& m, const std::string& name, Value& out) override;
    bool setSpecial(Machine& m, const std::string& name, const Value& v) override;
    // _lockroot (SWF 7 on): _root inside the clip names the clip itself.
    bool lockRoot() const { return lockRoot_; }
    void setLockRoot(bool lock) { lockRoot_ = lock; }

private:
    bool lockRoot_ = false;
    DisplayHost* host_;
    DisplayLink display_;
    std::string removedPath_;  // its target path when it was removed
    bool resolving_ = false;
};

// A button's script object: a clip to the display (its _x, _name ...), of the Button class.
class ButtonObject : public ClipObject {
public:
    using ClipObject::ClipObject;
    const char* className() const override { return "Button"; }
};

// Defines the MovieClip class (play, stop, gotoAndPlay ...) on the global object and fills
// protos.movieClip.
void installClipClass(class Machine& m);
// loadMovie, unloadMovie, loadVariables (ClipLoading.cpp).
void installClipLoading(class Machine& m, Object* clipProto);
// blendMode and filters (ClipEffects.cpp).
void installClipEffects(class Machine& m, Object* clipProto);

}  // namespace swf::script

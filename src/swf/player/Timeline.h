// Timelines at run time: the display list of the root or of a sprite instance, its frame
// position, and the frame actions that move it.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "Interrupt.h"
#include "Limits.h"
#include "player/Character.h"

namespace swf {

namespace text {
class Field;
}

namespace script {
class Machine;
class ClipObject;
class DisplayHost;
}  // namespace script

class Timeline;
class Mixer;
class Drawing;

// Depths as scripts see them: a timeline's tag depth d sits at d + kTimelineDepthBase (depth 1
// is -16383); scripts place objects from 0 up; a removed object that still runs its unload
// handlers moves below kRemovedDepthBase.
constexpr int kTimelineDepthBase = -16384;
constexpr int kRemovedDepthBase = -32769;
constexpr int kMaxScriptDepth = 1048575;  // getNextHighestDepth's top; removeMovieClip leaves deeper objects

// Numbers display objects in the order they are made (see Timeline::advance).
uint64_t nextObjectSerial();

// The display objects alive in one player (all levels and clips), against kMaxLiveObjects.
struct LiveObjects {
    size_t count = 0;
};

// What a display object has by its kind.
namespace display {
// Shapes, morph shapes and static texts: a morph shape keeps its geometry at the ratio it was
// last built for.
struct Graphic {
    std::shared_ptr<ShapeGeometry> morph;
    int morphRatio = -1;
    // The morph shape at the ratio, built again when the ratio changed since.
    const ShapeGeometry& morphAt(const DefineMorphShape& def, uint16_t ratio) {
        if (!morph || morphRatio != ratio) {
            morph = std::make_shared<ShapeGeometry>(buildMorphGeometry(def, ratio));
            morphRatio = ratio;
        }
        return *morph;
    }
};
// A sprite's instance, a level's root, an empty clip a script made: its timeline (none past the
// nesting cap).
struct Sprite {
    std::shared_ptr<Timeline> timeline;
};
// A button: its timeline shows the up state.
struct Button {
    std::shared_ptr<Timeline> timeline;
};
// An edit text or a field a script made: the field, and its script object (a TextFieldObject)
// while scripts run.
struct TextField {
    std::shared_ptr<text::Field> field;
    script::ClipObject* fieldObject = nullptr;
};
}  // namespace display

// One placed object of a display list. It lives on the heap so that scripts and the renderer
// can hold it while the list changes; sprites and buttons run a Timeline of their own.
struct DisplayObject {
    std::variant<display::Graphic, display::Sprite, display::Button, display::TextField> part;

    int depth = 0;  // signed, as scripts see it
    uint64_t serial = nextObjectSerial();  // later objects have higher numbers
    uint16_t characterId = 0;
    const Character* character = nullptr;
    Matrix matrix;
    ColorTransform colorTransform;
    uint16_t ratio = 0;
    std::string name;
    int clipDepth = 0;  // when isMask: the last depth it masks
    bool isMask = false;
    bool visible = true;
    int placedFrame = -1;  // the frame whose tag created it; -1 for objects scripts made
    Timeline* parent = nullptr;
    // Once a script sets the position, scale, rotation or colour, the timeline's later moves
    // leave that part alone.
    bool scriptMatrix = false;
    bool scriptColor = false;
    // _xscale, _yscale and _rotation as a script set them (kept, not read back from the matrix).
    bool hasUserTransform = false;
    double xscale = 100, yscale = 100, rotation = 0;
    // Waiting for its unload handlers before it leaves the list.
    bool unloading = false;
    // setMask: the clip whose shapes mask this object; on that clip, the clip it masks (a mask set
    // by a script is drawn only as the mask).
    std::weak_ptr<Timeline> scriptMask;
    std::weak_ptr<Timeline> masking;
    // scrollRect: the part of the clip shown (twips, its own space), moved to its origin.
    bool hasScrollRect = false;
    Rect scrollRect;
    // What scripts drew through the clip's drawing methods, beneath its children: sprites and
    // the root as a rule, but a button or a text field a script reaches takes one too.
    std::shared_ptr<Drawing> drawing;
    // Drawn through a bitmap cache (placed on whole pixels), and over a box of one colour.
    bool cacheAsBitmap = false;
    bool hasOpaqueBackground = false;
    RGBA opaqueBackground;
    // Drawn apart and then blended by this mode (BlendModeValue; 0 normal), through these
    // filters (shared: a copy of a clip keeps the same list until one of them sets another).
    uint8_t blendMode = 0;
    std::shared_ptr<const std::vector<Filter>> filters;
    // The player's count of live objects this one is in (none for level roots).
    std::shared_ptr<LiveObjects> counted;

    ~DisplayObject();

    // The kind's part when the object is of that kind, else null.
    template <class T>
    T* as() {
        return std::get_if<T>(&part);
    }
    template <class T>
    const T* as() const {
        return std::get_if<T>(&part);
    }
    template <class T>
    bool is() const {
        return std::holds_alternative<T>(part);
    }
    // A sprite's or a button's timeline; null for the other kinds.
    Timeline* timeline() const {
        if (const auto* s = as<display::Sprite>()) return s->timeline.get();
        if (const auto* b = as<display::Button>()) return b->timeline.get();
        return nullptr;
    }
    // The same, for a caller that keeps it alive while scripts may change the list.
    std::shared_ptr<Timeline> sharedTimeline() const {
        if (const auto* s = as<display::Sprite>()) return s->timeline;
        if (const auto* b = as<display::Button>()) return b->timeline;
        return nullptr;
    }
    // A text field's field and its script object; null for the other kinds.
    text::Field* field() const {
        const auto* f = as<display::TextField>();
        return f ? f->field.get() : nullptr;
    }
    script::ClipObject* fieldObject() const {
        const auto* f = as<display::TextField>();
        return f ? f->fieldObject : nullptr;
    }
};

using DisplayList = std::map<int, std::shared_ptr<DisplayObject>>;

struct PendingActions {
    PendingActions() = default;
    PendingActions(std::weak_ptr<Timeline> t, std::shared_ptr<const ActionBlock> a, const char* h = nullptr)
        : timeline(std::move(t)), actions(std::move(a)), handler(h) {}
    std::weak_ptr<Timeline> timeline;
    std::shared_ptr<const ActionBlock> actions;
    const char* handler = nullptr;  // instead of actions: the clip's method of this name
    // Instead of either, for a clip whose symbol has a registered class: 1 takes the class's
    // prototype, 2 runs its constructor.
    uint8_t classStep = 0;
    bool enterFrame = false;  // an enterFrame handler (it does not run once its clip is leaving)
};

struct PlayContext {
    const MovieDef& movie;
    Timeline* root = nullptr;
    std::vector<PendingActions> queue;
    // Scripts: the machine (null when the movie runs without), the display side it talks to,
    // the init blocks already run, and those the frames just reached ask for.
    script::Machine* machine = nullptr;
    script::DisplayHost* display = nullptr;
    std::set<const ActionBlock*>* initDone = nullptr;
    std::vector<PendingActions> initQueue;  // init actions, initialize and unload events
    std::vector<PendingActions> constructQueue;  // construct events: after the init actions
    // Removed objects whose unload handlers are queued: they leave once the tick's scripts ran.
    std::vector<std::weak_ptr<DisplayObject>> leaving;
    size_t newObjectsLeft = kMaxNewObjectsPerTick;
    // The player's live objects: a placement past kMaxLiveObjects is not made. Null: uncounted.
    std::shared_ptr<LiveObjects> live{};
    size_t frameWorkLeft = kMaxFrameWorkPerTick;
    // The driver's request to end the tick (Interrupt.h): the frame work left drops to none.
    const Interrupt* interrupt = nullptr;
    // Spends n units of the tick's frame work; false, with none left, when there were not that
    // many or the tick was interrupted.
    bool spendFrameWork(size_t n) {
        if (frameWorkLeft < n || (interrupt && interrupt->requested())) {
            frameWorkLeft = 0;
            return false;
        }
        frameWorkLeft -= n;
        return true;
    }
    Mixer* sound = nullptr;  // null while sound is off: sound tags are passed over
    int* instanceCount = nullptr;  // names "instanceN" for unnamed placements, per movie
    int nestedConstructs = 0;  // construct handlers running inside the script that made the clip
};

class Timeline : public std::enable_shared_from_this<Timeline> {
public:
    Timeline(const TimelineDef* def, int nesting) : def_(def), nesting_(nesting) {}
    ~Timeline();

    // Gives the timeline its script object (sprites and the root), and its place.
    void bind(PlayContext& ctx, Timeline* parent, DisplayObject* object);
    script::ClipObject* clip() const { return clip_; }
    Timeline* parent() const { return parent_; }
    // Its object in the parent's display list (the root has one of its own); null once gone.
    DisplayObject* displayObject() const { return object_; }
    void orphan() { object_ = nullptr; }
    // The clip and those of everything below it stop standing for the display (they are
    // removed); references to them then go by their target paths.
    void detachClips(int nesting = 0);
    const TimelineDef* def() const { return def_; }
    // The movie whose characters this timeline places: a loaded movie's (given to its root,
    // passed on to the timelines below it at bind), or null for the player's own movie.
    void setMovie(std::shared_ptr<const MovieDef> movie) { movie_ = std::move(movie); }
    const std::shared_ptr<const MovieDef>& loadedMovie() const { return movie_; }
    const MovieDef& movieIn(const PlayContext& ctx) const;
    // True when the clip or one below it has unload handlers (blocks or an onUnload method).
    bool hasUnloadHandlers(script::Machine* m, int nesting = 0) const;
    // onClipEvent handlers given by the placement that made it.
    const std::vector<ClipAction>& clipEvents() const { return clipEvents_; }
    // The placed clip's handlers, kept by a movie loaded into it.
    void keepClipEvents(std::vector<ClipAction> events) { clipEvents_ = std::move(events); }
    // Queues this timeline's handlers of an event (the clip's blocks and, for enterFrame, its
    // onEnterFrame method), then those of its children.
    void queueEvent(PlayContext& ctx, uint32_t event, bool children);

    int currentFrame() const { return current_; }
    // The furthest frame it has reached (passed over on the way included); -1 before it starts.
    int reachedFrame() const { return reached_; }
    int frameCount() const { return def_ ? def_->frameCount : 1; }
    int declaredFrames() const { return def_ ? def_->declaredFrames : 1; }
    bool playing() const { return playing_; }
    void setPlaying(bool p) { playing_ = p; }
    const DisplayList& displayList() const { return list_; }
    DisplayList& displayList() { return list_; }
    DisplayObject* at(int depth) const {
        auto it = list_.find(depth);
        return it == list_.end() ? nullptr : it->second.get();
    }
    int nesting() const { return nesting_; }

    // Shows the first frame (on creation).
    void start(PlayContext& ctx);
    // One tick: children placed before this tick advance, then this timeline moves on if playing.
    void advance(PlayContext& ctx);
    void gotoFrame(int frame, PlayContext& ctx);
    int findLabel(const std::string& label) const;
    // The DoAction blocks of a frame (0-based), none for frames out of range.
    std::vector<std::shared_ptr<const ActionBlock>> frameActions(int frame) const;
    Timeline* findChild(const std::string& name);

    void placeButton(const DefineButton& b, PlayContext& ctx);
    // A script's new sprite (createEmptyMovieClip with def null, attachMovie,
    // duplicateMovieClip) at the depth, replacing what is there. Null past the nesting or
    // object caps.
    // Duplicates bring the original's onClipEvent handlers.
    // Shared: the new clip's own scripts may remove it before the caller is done with it.
    // A duplicate starts with the original's matrix, colour, visibility and scripted drawing (like).
    // beforeFirstFrame, when given, runs on the new clip once it has its class's prototype,
    // before its first frame is placed; afterFirstFrame after that frame is placed, before the
    // class's constructor runs (which finds the first frame's children in place).
    std::shared_ptr<Timeline> createChild(const Character* ch, const std::string& name, int depth, PlayContext& ctx,
                                          const std::vector<ClipAction>* events = nullptr,
                                          const DisplayObject* like = nullptr,
                                          const std::function<void(Timeline&)>* beforeFirstFrame = nullptr,
                                          const std::function<void(Timeline&)>* afterFirstFrame = nullptr);
    // A script's new text field at the depth (replacing what is there); null past the object cap.
    DisplayObject* createTextField(const std::string& name, int depth, double x, double y, double width,
                                   double height, PlayContext& ctx);
    // Takes the object out: at once, or (with unload handlers to run) after they ran.
    void removeObject(int depth, PlayContext& ctx);
    // An object taken out of the list from that depth: gone at once, or (with unload handlers to
    // run) back below the removed depths until they ran.
    void leave(const std::shared_ptr<DisplayObject>& obj, int depth, PlayContext& ctx);
    // Moves the object at `from` to `to`, swapping with what is there.
    void swapDepths(int from, int to);
    // True while this timeline or one above it waits for its unload handlers.
    bool unloading() const;
    // Gives the clip its registered class: the prototype, and (construct) the constructor run.
    // nested: inside a running script (the constructor is an ordinary call there).
    void adoptClass(PlayContext& ctx, bool construct, bool nested);

    // Called when a queued removal comes due.
    void finishRemoval(const std::shared_ptr<DisplayObject>& obj);

private:
    // False when a placement broke the frame (the tags after it did not run).
    bool runFrame(int frame, PlayContext& ctx, bool withActions);
    // A duplicate runs its construct handlers at once, inside the script that made it.
    void startSprite(const std::vector<ClipAction>& events, PlayContext& ctx, bool constructNow = false,
                     const std::function<void(Timeline&)>* beforeFirstFrame = nullptr,
                     const std::function<void(Timeline&)>* afterFirstFrame = nullptr);
    // An unloading clip without handlers of its own lets go of the children that have none.
    void pruneForUnload(script::Machine* m, int nesting = 0);
    bool ownUnloadHandlers(script::Machine* m) const;
    void nameObject(DisplayObject& obj, PlayContext& ctx);
    // False for a placement that breaks its frame: neither a move nor a character, on an empty
    // depth.
    bool place(const PlaceObject& p, PlayContext& ctx);
    // A new object for this list, counted among the tick's new objects and the player's live
    // ones; null past either cap.
    std::shared_ptr<DisplayObject> newObject(PlayContext& ctx);

    const TimelineDef* def_;
    // While a backward goto rebuilds the list: the objects before it, for those the rebuilt
    // frame creates by the same tag to carry on (a sprite keeps playing).
    DisplayList* previous_ = nullptr;
    int nesting_;
    int current_ = -1;
    int reached_ = -1;
    bool playing_ = true;
    script::ClipObject* clip_ = nullptr;
    Timeline* parent_ = nullptr;
    DisplayObject* object_ = nullptr;
    std::vector<ClipAction> clipEvents_;
    DisplayList list_;
    std::shared_ptr<const MovieDef> movie_;  // keeps a loaded movie's characters alive
};

// Runs the queued init and frame actions (which may queue more), with a bound on the work of
// one tick.
void runActions(PlayContext& ctx);

}  // namespace swf

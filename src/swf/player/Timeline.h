// Timelines at run time: the display list of the root or of a sprite instance, its frame
// position, and the frame actions that move it.
#pragma once
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Limits.h"
#include "player/Character.h"

namespace swf {

namespace script {
class Machine;
class ClipObject;
class DisplayHost;
}  // namespace script

class Timeline;
class Mixer;

struct DisplayObject {
    uint16_t depth = 0;
    uint16_t characterId = 0;
    const Character* character = nullptr;
    Matrix matrix;
    ColorTransform colorTransform;
    uint16_t ratio = 0;
    std::string name;
    uint16_t clipDepth = 0;
    bool visible = true;
    int placedFrame = -1;  // the frame whose tag created it
    std::shared_ptr<Timeline> timeline;  // sprites, and the up state of buttons
    std::shared_ptr<ShapeGeometry> morph;
    int morphRatio = -1;
};

struct PendingActions {
    std::weak_ptr<Timeline> timeline;
    std::shared_ptr<const ActionBlock> actions;
    const char* handler = nullptr;  // instead of actions: the clip's method of this name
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
    std::vector<PendingActions> initQueue;
    size_t newObjectsLeft = kMaxNewObjectsPerTick;
    size_t frameWorkLeft = kMaxFrameWorkPerTick;
    Mixer* sound = nullptr;  // null while sound is off: sound tags are passed over
};

class Timeline : public std::enable_shared_from_this<Timeline> {
public:
    Timeline(const TimelineDef* def, int nesting) : def_(def), nesting_(nesting) {}
    ~Timeline();

    // Gives the timeline its script object (sprites and the root), and its place.
    void bind(PlayContext& ctx, Timeline* parent, uint16_t depth);
    script::ClipObject* clip() const { return clip_; }
    Timeline* parent() const { return parent_; }
    uint16_t depth() const { return depth_; }
    // Its object in the parent's display list; null for the root.
    DisplayObject* displayObject();
    // onClipEvent handlers given by the placement that made it.
    const std::vector<ClipAction>& clipEvents() const { return clipEvents_; }
    // Queues this timeline's handlers of an event (the clip's blocks and, for enterFrame, its
    // onEnterFrame method), then those of its children.
    void queueEvent(PlayContext& ctx, uint32_t event, bool children);

    int currentFrame() const { return current_; }
    int frameCount() const { return def_ ? def_->frameCount : 1; }
    bool playing() const { return playing_; }
    void setPlaying(bool p) { playing_ = p; }
    const std::map<uint16_t, DisplayObject>& displayList() const { return list_; }
    std::map<uint16_t, DisplayObject>& displayList() { return list_; }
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
    // A script's createEmptyMovieClip: an empty one-frame sprite at the depth (held to the
    // display list's 0..65535), replacing what is there. Null past the nesting or object caps.
    Timeline* createEmptyChild(const std::string& name, int depth, PlayContext& ctx);

private:
    void runFrame(int frame, PlayContext& ctx, bool withActions);
    void startSprite(const PlaceObject& p, PlayContext& ctx);
    void place(const PlaceObject& p, PlayContext& ctx);

    const TimelineDef* def_;
    // While a backward goto rebuilds the list: the objects before it, for those the rebuilt
    // frame creates by the same tag to carry on (a sprite keeps playing).
    std::map<uint16_t, DisplayObject>* previous_ = nullptr;
    int nesting_;
    int current_ = -1;
    bool playing_ = true;
    script::ClipObject* clip_ = nullptr;
    Timeline* parent_ = nullptr;
    uint16_t depth_ = 0;
    std::vector<ClipAction> clipEvents_;
    std::map<uint16_t, DisplayObject> list_;
};

// Runs the queued init and frame actions (which may queue more), with a bound on the work of
// one tick.
void runActions(PlayContext& ctx);

}  // namespace swf

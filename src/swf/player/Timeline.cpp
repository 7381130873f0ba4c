#include "player/Timeline.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "format/Ascii.h"
#include "format/Reader.h"
#include "player/Mixer.h"
#include "player/ScriptBridge.h"
#include "script/Clip.h"
#include "script/Interpreter.h"
#include "script/Machine.h"
#include "script/TextFieldObject.h"
#include "text/Field.h"
#include "player/MovieFonts.h"

namespace swf {

// PlaceObject3's cacheAsBitmap, opaque background, blend mode and filters.
static void applyBitmapOptions(DisplayObject& obj, const PlaceObject& p) {
    if (p.blendMode) obj.blendMode = *p.blendMode;
    if (p.filters) obj.filters = p.filters->empty() ? nullptr : std::make_shared<const std::vector<Filter>>(*p.filters);
    if (p.bitmapCache) obj.cacheAsBitmap = *p.bitmapCache != 0;
    if (p.backgroundColor) {
        obj.hasOpaqueBackground = true;
        obj.opaqueBackground = *p.backgroundColor;
    }
}

namespace {


float toTwips(double pixels) {
    const double t = std::trunc(pixels * 20);
    return static_cast<float>(std::clamp(t, -2147483648.0, 2147483647.0));
}

// A text field's script object, and its variable bound. An edit text's field is made here
// from its definition.
void startTextField(DisplayObject& obj, PlayContext& ctx) {
    auto* part = obj.as<display::TextField>();
    if (!part) return;
    if (const DefineEditText* edit = !part->field && obj.character ? obj.character->as<DefineEditText>() : nullptr)
        part->field = text::Field::fromEditText(*edit, std::make_shared<MovieFonts>(ctx.movie), ctx.movie.file.header.version);
    if (!part->field || !ctx.machine) return;
    script::TextFieldObject* o = script::newTextField(*ctx.machine, ctx.display, part->field);
    o->attach(&obj);
    part->fieldObject = o;
    script::bindTextVariable(*ctx.machine, o);
}

}  // namespace

DisplayObject::~DisplayObject() {
    if (counted && counted->count) --counted->count;
    if (Timeline* t = timeline()) t->orphan();
    // A removed text field's object stands for its path from now on.
    if (script::ClipObject* o = fieldObject(); o && o->display() == this) o->detach();
}

Timeline::~Timeline() {
    if (clip_ && clip_->display() == this) clip_->forget();
}

const MovieDef& Timeline::movieIn(const PlayContext& ctx) const { return movie_ ? *movie_ : ctx.movie; }

void Timeline::bind(PlayContext& ctx, Timeline* parent, DisplayObject* object) {
    parent_ = parent;
    object_ = object;
    if (!movie_ && parent) movie_ = parent->movie_;
    if (!ctx.machine || clip_) return;
    if (!def_) {
        // A button's timeline: its object is of the Button class (its prototype as the
        // player made it, whatever a movie did to the global name since).
        if (!object || !object->is<display::Button>()) return;
        clip_ = ctx.machine->make<script::ButtonObject>(ctx.machine->protos.button ? ctx.machine->protos.button
                                                                                  : ctx.machine->protos.object,
                                                        ctx.display);
        clip_->attach(this);
        return;
    }
    clip_ = ctx.machine->make<script::ClipObject>(ctx.machine->protos.movieClip, ctx.display);
    clip_->attach(this);
    // The root's one variable from the start: the player's version, as getVersion() gives it.
    if (!parent) clip_->define("$version", ctx.machine->callMethod(script::Value(ctx.machine->global()), "getVersion", {}));
}

void Timeline::detachClips(int nesting) {
    if (nesting > kMaxNesting) return;
    for (auto& [depth, obj] : list_)
        if (Timeline* t = obj->timeline()) t->detachClips(nesting + 1);
    if (clip_) clip_->detach();
}

bool Timeline::ownUnloadHandlers(script::Machine* m) const {
    for (const ClipAction& a : clipEvents_)
        if (a.events & kClipEventUnload) return true;
    if (!m || m->version() < 6 || !clip_) return false;
    // Looked up without running getters: no script runs while the list is being changed.
    const script::Property* p = m->findProperty(clip_, "onUnload");
    return p && (p->getter || p->value.isObject());
}

bool Timeline::unloading() const {
    int i = 0;
    for (const Timeline* t = this; t && i <= kMaxNesting + 1; t = t->parent_, ++i)
        if (t->object_ && t->object_->unloading) return true;
    return false;
}

void Timeline::pruneForUnload(script::Machine* m, int nesting) {
    if (nesting > kMaxNesting || ownUnloadHandlers(m)) return;
    for (auto it = list_.begin(); it != list_.end();) {
        Timeline* t = it->second->timeline();
        if (t && t->hasUnloadHandlers(m)) {
            t->pruneForUnload(m, nesting + 1);
            ++it;
            continue;
        }
        if (t) t->detachClips();
        it = list_.erase(it);
    }
}

bool Timeline::hasUnloadHandlers(script::Machine* m, int nesting) const {
    if (nesting > kMaxNesting) return false;
    if (ownUnloadHandlers(m)) return true;
    for (auto& [depth, obj] : list_)
        if (Timeline* t = obj->timeline(); t && t->hasUnloadHandlers(m, nesting + 1)) return true;
    return false;
}

void Timeline::queueEvent(PlayContext& ctx, uint32_t event, bool children) {
    if (!ctx.machine || ctx.queue.size() >= kMaxQueuedPerTick || ctx.initQueue.size() >= kMaxQueuedPerTick ||
        ctx.constructQueue.size() >= kMaxQueuedPerTick)
        return;
    // Initialisation and construction run ahead of the frame's scripts.
    // Unloading goes from the inside out: children first.
    if (children && event == kClipEventUnload) {
        for (auto& [depth, obj] : list_)
            if (Timeline* t = obj->timeline(); t && t->def_) t->queueEvent(ctx, event, true);
        children = false;
    }
    auto& queue = (event & kClipEventConstruct)     ? ctx.constructQueue
                  : (event & kClipEventInitialize) ? ctx.initQueue
                                                   : ctx.queue;
    const size_t first = queue.size();
    for (const ClipAction& a : clipEvents_)
        if ((a.events & event) && a.actions) queue.push_back(PendingActions(weak_from_this(), a.actions));
    // The methods (onLoad, onUnload) are the player's from version 6 on; onEnterFrame always.
    if (clip_) {
        const bool methods = ctx.machine->version() >= 6;
        if (event == kClipEventEnterFrame) queue.push_back(PendingActions(weak_from_this(), nullptr, "onEnterFrame"));
        else if (event == kClipEventLoad && methods) queue.push_back(PendingActions(weak_from_this(), nullptr, "onLoad"));
        else if (event == kClipEventUnload && methods) queue.push_back(PendingActions(weak_from_this(), nullptr, "onUnload"));
    }
    if (event == kClipEventEnterFrame)
        for (size_t i = first; i < queue.size(); ++i) queue[i].enterFrame = true;
    if (!children) return;
    for (auto& [depth, obj] : list_)
        if (Timeline* t = obj->timeline(); t && t->def_) t->queueEvent(ctx, event, true);
}

// A sprite placed by a tag or a script: its handlers, then its load handlers and its first frame
// (a clip's load comes before its first frame's actions, and both before its children's).
// One a script makes (constructNow) takes its class's prototype first, its first frame next,
// and runs its construct handlers and constructor last, inside the making script.
void Timeline::startSprite(const std::vector<ClipAction>& events, PlayContext& ctx, bool constructNow,
                           const std::function<void(Timeline&)>* beforeFirstFrame,
                           const std::function<void(Timeline&)>* afterFirstFrame) {
    clipEvents_ = events;
    if (constructNow && (!ctx.machine || !clip_ || ctx.nestedConstructs >= kMaxNestedConstructs)) constructNow = false;
    if (constructNow) adoptClass(ctx, false, true);
    queueEvent(ctx, kClipEventInitialize, false);
    if (!constructNow) {
        // The class is looked up when construction comes: an init action may register it.
        const bool exported = object_ && !movieIn(ctx).exports.empty() && ctx.machine;
        if (exported && ctx.constructQueue.size() < kMaxQueuedPerTick) {
            PendingActions p(weak_from_this(), nullptr);
            p.classStep = 1;
            ctx.constructQueue.push_back(p);
        }
        queueEvent(ctx, kClipEventConstruct, false);
        if (exported && ctx.constructQueue.size() < kMaxQueuedPerTick) {
            PendingActions p(weak_from_this(), nullptr);
            p.classStep = 2;
            ctx.constructQueue.push_back(p);
        }
    }
    // The hooks and the constructor may remove this clip: stay alive until done.
    std::shared_ptr<Timeline> self = shared_from_this();
    if (beforeFirstFrame && *beforeFirstFrame) {
        (*beforeFirstFrame)(*this);
        if (!object_) return;
    }
    queueEvent(ctx, kClipEventLoad, false);
    start(ctx);
    if (afterFirstFrame && *afterFirstFrame) {
        (*afterFirstFrame)(*this);
        if (!object_) return;
    }
    if (constructNow && clip_) {
        ++ctx.nestedConstructs;
        for (const ClipAction& a : clipEvents_)
            if ((a.events & kClipEventConstruct) && a.actions) script::runBlock(*ctx.machine, *a.actions, clip_);
        if (object_) adoptClass(ctx, true, true);
        --ctx.nestedConstructs;
    }
}

void Timeline::adoptClass(PlayContext& ctx, bool construct, bool nested) {
    if (!ctx.machine || !ctx.display || !clip_ || !object_) return;
    script::Object* ctor = static_cast<ScriptBridge*>(ctx.display)->classFor(object_->characterId, &movieIn(ctx));
    if (!ctor) return;
    if (construct) {
        if (nested) ctx.machine->call(script::Value(ctor), script::Value(static_cast<script::Object*>(clip_)), {});
        else ctx.machine->runFunction(script::Value(ctor), clip_);
        return;
    }
    script::Value proto = ctx.machine->getMember(ctor, "prototype");
    if (proto.isObject()) clip_->setProto(proto.object());
}

void Timeline::nameObject(DisplayObject& obj, PlayContext& ctx) {
    if (!obj.name.empty() || !ctx.instanceCount) return;
    // Shapes, morph shapes and static texts take no number: the next clip, button or text field
    // placed after one gets the number it would have had without it.
    if (std::holds_alternative<display::Graphic>(obj.part)) return;
    if (*ctx.instanceCount < 0x7fffffff) ++*ctx.instanceCount;
    obj.name = "instance" + std::to_string(*ctx.instanceCount);
}

void Timeline::start(PlayContext& ctx) {
    current_ = -1;
    runFrame(0, ctx, true);
}

namespace {

// A move that names another character changes it only between kinds drawn from the character
// alone: shapes, morph shapes and static texts. When the object or the new character is a sprite,
// a button or anything else, the object stays as it is (the move's other fields still apply).
bool swapsCharacter(const Character* from, const Character* to) {
    auto drawnOnly = [](const Character* c) {
        return c && (c->is<ShapeGeometry>() || c->is<DefineMorphShape>() || c->is<DefineText>());
    };
    return drawnOnly(from) && drawnOnly(to);
}

}  // namespace

bool Timeline::place(const PlaceObject& p, PlayContext& ctx) {
    const int depth = int(p.depth) + kTimelineDepthBase;
    auto it = list_.find(depth);
    const bool move = p.move && p.version > 1;
    if (it != list_.end() && !move) {
        // A placement without the move flag never takes a depth in use, except in movies of
        // version 5 and before, where a new character there takes the old one's place.
        if (!p.characterId || movieIn(ctx).file.header.version > 5) return true;
        if (Timeline* t = it->second->timeline()) t->detachClips();
        list_.erase(it);
        it = list_.end();
    }
    if (it == list_.end()) {
        // A move finds nothing to move on an empty depth. A placement that is neither a move
        // nor names a character breaks its frame (see runFrame).
        if (!p.characterId) return move;
        if (move) return true;
        const uint16_t characterId = *p.characterId;
        const Character* ch = movieIn(ctx).find(characterId);
        if (previous_) {
            auto old = previous_->find(depth);
            if (old != previous_->end() && old->second->characterId == characterId &&
                old->second->placedFrame == current_ && (old->second->timeline() || old->second->field())) {
                if (ctx.newObjectsLeft == 0) return true;
                --ctx.newObjectsLeft;
                list_[depth] = std::move(old->second);
                previous_->erase(old);
                return true;
            }
        }
        // Past the caps the placement is not made, as one of a missing character would be
        // passed over; the frame's other tags still run.
        auto obj = newObject(ctx);
        if (!obj) return true;
        obj->depth = depth;
        obj->parent = this;
        obj->characterId = characterId;
        obj->character = ch;
        if (p.matrix) obj->matrix = *p.matrix;
        if (p.colorTransform) obj->colorTransform = *p.colorTransform;
        if (p.ratio) obj->ratio = *p.ratio;
        if (p.name) obj->name = *p.name;
        if (p.clipDepth) {
            obj->isMask = true;
            obj->clipDepth = int(*p.clipDepth) + kTimelineDepthBase;
        }
        if (p.visible) obj->visible = *p.visible != 0;
        applyBitmapOptions(*obj, p);
        obj->placedFrame = current_;
        // Shapes, morph shapes, static texts and characters that are missing stay graphics.
        if (ch && ch->is<TimelineDef>()) obj->part = display::Sprite{};
        else if (ch && ch->is<DefineButton>()) obj->part = display::Button{};
        else if (ch && ch->is<DefineEditText>()) obj->part = display::TextField{};
        nameObject(*obj, ctx);
        DisplayObject& slot = *(list_[depth] = obj);
        if (ch && nesting_ + 1 < kMaxNesting) {
            if (const TimelineDef* sprite = ch->as<TimelineDef>()) {
                std::shared_ptr<Timeline>& t = slot.as<display::Sprite>()->timeline;
                t = std::make_shared<Timeline>(sprite, nesting_ + 1);
                t->bind(ctx, this, &slot);
                t->startSprite(p.clipActions, ctx);
            } else if (const DefineButton* button = ch->as<DefineButton>()) {
                std::shared_ptr<Timeline>& t = slot.as<display::Button>()->timeline;
                t = std::make_shared<Timeline>(nullptr, nesting_ + 1);
                t->bind(ctx, this, &slot);
                t->placeButton(*button, ctx);
            }
        }
        if (ch && ch->is<DefineEditText>()) startTextField(slot, ctx);
        return true;
    }
    DisplayObject& obj = *it->second;
    if (p.characterId && *p.characterId != obj.characterId) {
        const Character* ch = movieIn(ctx).find(*p.characterId);
        if (swapsCharacter(obj.character, ch)) {
            obj.characterId = *p.characterId;
            obj.character = ch;
            // Both are drawn from the character alone: graphics, whose morph geometry is no
            // longer the character's.
            if (auto* graphic = obj.as<display::Graphic>()) *graphic = {};
        }
    }
    if (p.matrix && !obj.scriptMatrix) {
        obj.matrix = *p.matrix;
        obj.hasUserTransform = false;
    }
    if (p.colorTransform && !obj.scriptColor) obj.colorTransform = *p.colorTransform;
    if (p.ratio) obj.ratio = *p.ratio;
    if (p.name) obj.name = *p.name;
    if (p.clipDepth) {
        obj.isMask = true;
        obj.clipDepth = int(*p.clipDepth) + kTimelineDepthBase;
    }
    if (p.visible) obj.visible = *p.visible != 0;
    applyBitmapOptions(obj, p);
    return true;
}

std::shared_ptr<Timeline> Timeline::createChild(const Character* ch, const std::string& name, int depth, PlayContext& ctx,
                                                const std::vector<ClipAction>* events, const DisplayObject* like,
                                                const std::function<void(Timeline&)>* beforeFirstFrame,
                                                const std::function<void(Timeline&)>* afterFirstFrame) {
    const TimelineDef& kEmpty = emptyTimeline();
    if (nesting_ + 1 >= kMaxNesting) return nullptr;
    // The new clip's scripts may remove this timeline's own object: stay alive until done.
    std::shared_ptr<Timeline> self = shared_from_this();
    const TimelineDef* sprite = ch ? ch->as<TimelineDef>() : &kEmpty;
    if (!sprite) return nullptr;
    auto obj = newObject(ctx);
    if (!obj) return nullptr;
    if (auto old = list_.find(depth); old != list_.end()) {
        if (Timeline* gone = old->second->timeline()) {
            gone->queueEvent(ctx, kClipEventUnload, true);
            gone->detachClips();
        }
        list_.erase(old);
    }
    obj->part = display::Sprite{};
    obj->depth = depth;
    obj->parent = this;
    obj->name = name;
    if (like) {
        obj->matrix = like->matrix;
        obj->colorTransform = like->colorTransform;
        obj->visible = like->visible;
        if (like->drawing) obj->drawing = like->drawing->copy();
    }
    if (ch) {
        obj->character = ch;
        for (const auto& [id, c] : movieIn(ctx).dictionary)
            if (c.get() == ch) obj->characterId = id;
    }
    DisplayObject& slot = *(list_[depth] = obj);
    std::shared_ptr<Timeline>& t = slot.as<display::Sprite>()->timeline;
    t = std::make_shared<Timeline>(sprite, nesting_ + 1);
    t->bind(ctx, this, &slot);
    // The clip's scripts may take it out of the list: hold it until returned.
    std::shared_ptr<Timeline> made = t;
    if (ch || events)
        made->startSprite(events ? *events : std::vector<ClipAction>{}, ctx, events != nullptr, beforeFirstFrame,
                          afterFirstFrame);
    else made->start(ctx);
    return made;
}

DisplayObject* Timeline::createTextField(const std::string& name, int depth, double x, double y, double width,
                                         double height, PlayContext& ctx) {
    auto obj = newObject(ctx);
    if (!obj) return nullptr;
    if (list_.count(depth)) removeObject(depth, ctx);
    list_.erase(depth);
    obj->depth = depth;
    obj->parent = this;
    obj->name = name;
    obj->matrix.tx = toTwips(x);
    obj->matrix.ty = toTwips(y);
    auto fonts = std::make_shared<MovieFonts>(ctx.movie);
    obj->part = display::TextField{std::make_shared<text::Field>(
        fonts, ctx.movie.file.header.version, text::FieldBox{0, 0, std::max(0.0, width), std::max(0.0, height)})};
    DisplayObject& slot = *(list_[depth] = obj);
    startTextField(slot, ctx);
    return &slot;
}

std::shared_ptr<DisplayObject> Timeline::newObject(PlayContext& ctx) {
    if (ctx.newObjectsLeft == 0) return nullptr;
    if (ctx.live && ctx.live->count >= kMaxLiveObjects) return nullptr;
    --ctx.newObjectsLeft;
    auto obj = std::make_shared<DisplayObject>();
    if (ctx.live) {
        obj->counted = ctx.live;
        ++ctx.live->count;
    }
    return obj;
}

void Timeline::removeObject(int depth, PlayContext& ctx) {
    auto it = list_.find(depth);
    if (it == list_.end()) return;
    std::shared_ptr<DisplayObject> obj = it->second;
    list_.erase(it);
    leave(obj, depth, ctx);
}

void Timeline::leave(const std::shared_ptr<DisplayObject>& obj, int depth, PlayContext& ctx) {
    Timeline* t = obj->timeline();
    if (t && t->clip_ && ctx.machine && !obj->unloading && t->hasUnloadHandlers(ctx.machine)) {
        // It stays, below the removed depths, until its unload handlers ran.
        obj->unloading = true;
        int moved = kRemovedDepthBase - depth;
        while (list_.count(moved) && moved > -0x7fffffff) --moved;
        obj->depth = moved;
        list_[moved] = obj;
        t->pruneForUnload(ctx.machine);
        t->queueEvent(ctx, kClipEventUnload, true);
        ctx.leaving.push_back(obj);
        return;
    }
    if (t) t->detachClips();
}

void Timeline::finishRemoval(const std::shared_ptr<DisplayObject>& obj) {
    auto it = list_.find(obj->depth);
    if (it == list_.end() || it->second != obj) return;
    if (Timeline* t = obj->timeline()) t->detachClips();
    list_.erase(it);
}

void Timeline::swapDepths(int from, int to) {
    if (from == to) return;
    auto a = list_.find(from);
    if (a == list_.end()) return;
    std::shared_ptr<DisplayObject> moving = a->second;
    list_.erase(a);
    auto b = list_.find(to);
    if (b != list_.end()) {
        std::shared_ptr<DisplayObject> other = b->second;
        list_.erase(b);
        other->depth = from;
        list_[from] = other;
    }
    moving->depth = to;
    list_[to] = moving;
}

void Timeline::placeButton(const DefineButton& b, PlayContext& ctx) {
    for (const ButtonRecord& r : b.characters) {
        if (!r.stateUp) continue;
        PlaceObject p;
        p.version = 2;
        p.characterId = r.characterId;
        p.depth = r.placeDepth;
        p.matrix = r.placeMatrix;
        p.colorTransform = r.colorTransform;
        place(p, ctx);
    }
}

bool Timeline::runFrame(int frame, PlayContext& ctx, bool withActions) {
    if (!def_ || frame < 0 || frame >= def_->frameCount) return true;
    current_ = frame;
    reached_ = std::max(reached_, frame);
    // A loaded movie's sounds are not the mixer's: they stay silent.
    Mixer* sound = movie_ ? nullptr : ctx.sound;
    if (withActions && sound) sound->timelineFrame(*this, *def_, frame);
    if (frame >= static_cast<int>(def_->frames.size())) return true;  // an empty frame
    const auto& tags = def_->frames[frame].tags;
    if (!ctx.spendFrameWork(tags.size() + 1)) return true;
    for (const ControlTag& tag : tags) {
        if (const auto* p = std::get_if<PlaceObject>(&tag)) {
            // A placement on an empty depth that names no character and is no move stops the
            // frame there: the tags before it have run, the rest do not.
            if (!place(*p, ctx)) return false;
        } else if (const auto* r = std::get_if<RemoveObject>(&tag)) {
            // Objects scripts moved to other depths are left alone.
            const int d = int(r->depth) + kTimelineDepthBase;
            auto it = list_.find(d);
            if (it != list_.end() && it->second->placedFrame >= 0) removeObject(d, ctx);
        } else if (const auto* a = std::get_if<control::DoAction>(&tag)) {
            if (withActions && ctx.machine && ctx.queue.size() < kMaxQueuedPerTick)
                ctx.queue.push_back(PendingActions(weak_from_this(), a->actions));
        } else if (const auto* init = std::get_if<control::InitAction>(&tag)) {
            // Once per movie, when its frame is first reached (even when passed over).
            if (ctx.machine && ctx.initDone && init->actions && ctx.initDone->insert(init->actions.get()).second &&
                ctx.initQueue.size() < kMaxQueuedPerTick)
                ctx.initQueue.push_back(PendingActions(weak_from_this(), init->actions));
        } else if (const auto* start = std::get_if<control::Sound>(&tag)) {
            if (withActions && sound && start->index < def_->sounds.size()) {
                const StartSound& s = def_->sounds[start->index];
                sound->startSound(s.soundId, s.info);
            }
        }
    }
    return true;
}

uint64_t nextObjectSerial() {
    static std::atomic<uint64_t> next{0};
    return ++next;
}

void Timeline::advance(PlayContext& ctx) {
    // Each clip visited is work of the tick: past kMaxFrameWorkPerTick the clips not yet
    // visited stay where they are until the next tick.
    if (!ctx.spendFrameWork(1)) return;
    // Children first, the newest first as the player walks its clips (not by depth: a clip
    // placed again at a depth under an older one runs before it), then this timeline's own
    // frame; objects the new frame places show their first frame this tick.
    std::vector<std::pair<uint64_t, std::shared_ptr<Timeline>>> children;
    for (auto it = list_.rbegin(); it != list_.rend(); ++it) {
        const DisplayObject& obj = *it->second;
        if (obj.timeline()) children.emplace_back(obj.serial, obj.sharedTimeline());
    }
    std::stable_sort(children.begin(), children.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (auto& c : children) c.second->advance(ctx);
    // Each clip's enterFrame handlers come just before its own frame's scripts.
    if (def_ && clip_ && (!object_ || !object_->unloading)) queueEvent(ctx, kClipEventEnterFrame, false);
    if (!def_ || !playing_) return;
    int count = frameCount();
    if (count <= 1) return;
    int next = current_ + 1;
    if (next >= count) {
        // A timeline whose tags stop short of a closed last frame and an end tag stays on its
        // last frame, as one still loading would.
        if (def_->loops) gotoFrame(0, ctx);
    }
    // A frame broken by a placement without a character is not reached: the playhead stays
    // on the frame before it, which is what the scripts of the tick (the unload handlers of
    // what the frame removed among them) see, and the next tick tries the frame again.
    else if (!runFrame(next, ctx, true)) current_ = next - 1;
}

void Timeline::gotoFrame(int frame, PlayContext& ctx) {
    if (!def_) return;
    int count = frameCount();
    if (frame < 0) frame = 0;
    if (frame >= count) frame = count - 1;
    if (frame == current_) return;
    if (frame < current_) {
        // Going back: rebuild the display list from the first frame. Objects created by the
        // same tag as before carry on with their own state.
        // Objects at script depths (from 0 up, or moved below the timeline's range) stay.
        DisplayList previous;
        for (auto it = list_.begin(); it != list_.end();) {
            if (it->first >= kTimelineDepthBase && it->first < 0 && !it->second->unloading) {
                previous.insert(*it);
                it = list_.erase(it);
            } else {
                ++it;
            }
        }
        previous_ = &previous;
        current_ = -1;
        const int stored = static_cast<int>(def_->frames.size());
        for (int f = 0; f < frame && f < stored; ++f) runFrame(f, ctx, false);
        runFrame(frame, ctx, true);
        previous_ = nullptr;
        // What the rebuilt frame did not create again leaves as a removed object does: its
        // unload handlers run after the rebuilt frame's scripts (and what it had queued, its
        // load handlers among them, still runs before).
        for (auto& [d, obj] : previous) leave(obj, d, ctx);
        return;
    }
    // Frames without tags are passed over at once.
    const int stored = static_cast<int>(def_->frames.size());
    for (int f = current_ + 1; f < frame && f < stored; ++f) runFrame(f, ctx, false);
    runFrame(frame, ctx, true);
}

std::vector<std::shared_ptr<const ActionBlock>> Timeline::frameActions(int frame) const {
    std::vector<std::shared_ptr<const ActionBlock>> out;
    if (!def_ || frame < 0 || frame >= static_cast<int>(def_->frames.size())) return out;
    for (const ControlTag& tag : def_->frames[static_cast<size_t>(frame)].tags)
        if (const auto* a = std::get_if<control::DoAction>(&tag); a && a->actions) out.push_back(a->actions);
    return out;
}

int Timeline::findLabel(const std::string& label) const {
    if (!def_) return -1;
    auto it = def_->labels.find(lowerAscii(label));
    return it == def_->labels.end() ? -1 : it->second;
}

Timeline* Timeline::findChild(const std::string& name) {
    for (auto& [depth, obj] : list_)
        if (Timeline* t = obj->timeline(); t && lowerAscii(obj->name) == lowerAscii(name)) return t;
    return nullptr;
}

void runActions(PlayContext& ctx) {
    size_t i = 0, k = 0, j = 0;
    size_t blocks = 0;
    while ((i < ctx.initQueue.size() || k < ctx.constructQueue.size() || j < ctx.queue.size()) &&
           blocks++ < kMaxQueuedPerTick * 3) {
        // Init actions first: a frame's classes exist before its clips are constructed and
        // before its scripts run.
        PendingActions p = i < ctx.initQueue.size()        ? ctx.initQueue[i++]
                           : k < ctx.constructQueue.size() ? ctx.constructQueue[k++]
                                                           : ctx.queue[j++];
        auto t = p.timeline.lock();
        // Blocks of clips removed since they were queued do not run.
        if (!t || !ctx.machine || !t->clip() || !t->clip()->display()) continue;
        // Nor do the enterFrame handlers of a clip the tick's frames removed (it waits only for
        // its unload handlers).
        if (p.enterFrame && t->unloading()) continue;
        if (p.classStep) t->adoptClass(ctx, p.classStep == 2, false);
        else if (p.handler) ctx.machine->runHandler(t->clip(), p.handler);
        else if (p.actions) ctx.machine->runBlock(*p.actions, t->clip());
        if (ctx.queue.size() > kMaxQueuedPerTick || ctx.initQueue.size() > kMaxQueuedPerTick ||
            ctx.constructQueue.size() > kMaxQueuedPerTick)
            break;
    }
    ctx.queue.clear();
    ctx.initQueue.clear();
    ctx.constructQueue.clear();
    std::vector<std::weak_ptr<DisplayObject>> leaving;
    leaving.swap(ctx.leaving);
    for (auto& w : leaving)
        if (auto obj = w.lock(); obj && obj->parent) obj->parent->finishRemoval(obj);
}

}  // namespace swf

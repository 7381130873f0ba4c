#include "player/Timeline.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "format/Reader.h"
#include "player/Mixer.h"
#include "script/Clip.h"
#include "script/Machine.h"

namespace swf {

namespace {


std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

Timeline::~Timeline() {
    if (clip_) clip_->detach();
}

void Timeline::bind(PlayContext& ctx, Timeline* parent, uint16_t depth) {
    parent_ = parent;
    depth_ = depth;
    if (!ctx.machine || !def_ || clip_) return;
    clip_ = ctx.machine->make<script::ClipObject>(ctx.machine->protos.movieClip, ctx.display);
    clip_->attach(this);
    // The root's one variable from the start: the player's version, as getVersion() gives it.
    if (!parent) clip_->define("$version", ctx.machine->callMethod(script::Value(ctx.machine->global()), "getVersion", {}));
}

DisplayObject* Timeline::displayObject() {
    if (!parent_) return nullptr;
    auto it = parent_->list_.find(depth_);
    if (it == parent_->list_.end() || it->second.timeline.get() != this) return nullptr;
    return &it->second;
}

void Timeline::queueEvent(PlayContext& ctx, uint32_t event, bool children) {
    if (!ctx.machine || ctx.queue.size() >= kMaxQueuedPerTick) return;
    for (const ClipAction& a : clipEvents_)
        if ((a.events & event) && a.actions) ctx.queue.push_back(PendingActions{weak_from_this(), a.actions});
    if (event == kClipEventEnterFrame && clip_) ctx.queue.push_back(PendingActions{weak_from_this(), nullptr, "onEnterFrame"});
    if (!children) return;
    for (auto& [depth, obj] : list_)
        if (obj.timeline && obj.timeline->def_) obj.timeline->queueEvent(ctx, event, true);
}

// A sprite placed by a tag: its handlers from the placement, its first frame, then its load
// handlers (after the first frame's actions).
void Timeline::startSprite(const PlaceObject& p, PlayContext& ctx) {
    clipEvents_ = p.clipActions;
    queueEvent(ctx, kClipEventInitialize | kClipEventConstruct, false);
    start(ctx);
    queueEvent(ctx, kClipEventLoad, false);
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
        return c && (c->kind == Character::Shape || c->kind == Character::MorphShape || c->kind == Character::Text);
    };
    return drawnOnly(from) && drawnOnly(to);
}

}  // namespace

void Timeline::place(const PlaceObject& p, PlayContext& ctx) {
    auto it = list_.find(p.depth);
    const bool move = p.move && p.version > 1;
    if (it != list_.end() && !move) return;  // a placement without the move flag never takes a depth in use
    if (it == list_.end()) {
        if (!p.hasCharacter) return;
        if (ctx.newObjectsLeft == 0) return;
        --ctx.newObjectsLeft;
        const Character* ch = ctx.movie.find(p.characterId);
        DisplayObject obj;
        obj.depth = p.depth;
        obj.characterId = p.characterId;
        obj.character = ch;
        if (p.hasMatrix) obj.matrix = p.matrix;
        if (p.hasColorTransform) obj.colorTransform = p.colorTransform;
        if (p.hasRatio) obj.ratio = p.ratio;
        if (p.hasName) obj.name = p.name;
        if (p.hasClipDepth) obj.clipDepth = p.clipDepth;
        if (p.hasVisible) obj.visible = p.visible != 0;
        obj.placedFrame = current_;
        if (previous_) {
            auto old = previous_->find(p.depth);
            if (old != previous_->end() && old->second.characterId == p.characterId &&
                old->second.placedFrame == current_ && old->second.timeline) {
                obj.timeline = std::move(old->second.timeline);
                list_[p.depth] = std::move(obj);
                return;
            }
        }
        DisplayObject& slot = list_[p.depth] = std::move(obj);
        if (ch && nesting_ + 1 < kMaxNesting) {
            if (ch->kind == Character::Sprite) {
                slot.timeline = std::make_shared<Timeline>(&ch->sprite, nesting_ + 1);
                slot.timeline->bind(ctx, this, p.depth);
                slot.timeline->startSprite(p, ctx);
            } else if (ch->kind == Character::Button) {
                slot.timeline = std::make_shared<Timeline>(nullptr, nesting_ + 1);
                slot.timeline->bind(ctx, this, p.depth);
                slot.timeline->placeButton(ch->button, ctx);
            }
        }
        return;
    }
    DisplayObject& obj = it->second;
    if (p.hasCharacter && p.characterId != obj.characterId) {
        const Character* ch = ctx.movie.find(p.characterId);
        if (swapsCharacter(obj.character, ch)) {
            obj.characterId = p.characterId;
            obj.character = ch;
            obj.morph.reset();
            obj.morphRatio = -1;
        }
    }
    if (p.hasMatrix) obj.matrix = p.matrix;
    if (p.hasColorTransform) obj.colorTransform = p.colorTransform;
    if (p.hasRatio) obj.ratio = p.ratio;
    if (p.hasName) obj.name = p.name;
    if (p.hasClipDepth) obj.clipDepth = p.clipDepth;
    if (p.hasVisible) obj.visible = p.visible != 0;
}

Timeline* Timeline::createEmptyChild(const std::string& name, int depth, PlayContext& ctx) {
    static const TimelineDef kEmpty;
    if (nesting_ + 1 >= kMaxNesting || ctx.newObjectsLeft == 0) return nullptr;
    --ctx.newObjectsLeft;
    const uint16_t d = static_cast<uint16_t>(depth < 0 ? 0 : depth > 65535 ? 65535 : depth);
    DisplayObject obj;
    obj.depth = d;
    obj.name = name;
    DisplayObject& slot = list_[d] = std::move(obj);
    slot.timeline = std::make_shared<Timeline>(&kEmpty, nesting_ + 1);
    slot.timeline->bind(ctx, this, d);
    slot.timeline->start(ctx);
    return slot.timeline.get();
}

void Timeline::placeButton(const DefineButton& b, PlayContext& ctx) {
    for (const ButtonRecord& r : b.characters) {
        if (!r.stateUp) continue;
        PlaceObject p;
        p.version = 2;
        p.hasCharacter = p.hasMatrix = p.hasColorTransform = true;
        p.characterId = r.characterId;
        p.depth = r.placeDepth;
        p.matrix = r.placeMatrix;
        p.colorTransform = r.colorTransform;
        place(p, ctx);
    }
}

void Timeline::runFrame(int frame, PlayContext& ctx, bool withActions) {
    if (!def_ || frame < 0 || frame >= def_->frameCount) return;
    current_ = frame;
    if (withActions && ctx.sound) ctx.sound->timelineFrame(*this, *def_, frame);
    if (frame >= static_cast<int>(def_->frames.size())) return;  // an empty frame
    const auto& tags = def_->frames[frame].tags;
    if (ctx.frameWorkLeft < tags.size() + 1) {
        ctx.frameWorkLeft = 0;
        return;
    }
    ctx.frameWorkLeft -= tags.size() + 1;
    for (const ControlTag& t : tags) {
        switch (t.kind) {
        case ControlTag::Place:
            place(t.place, ctx);
            break;
        case ControlTag::Remove:
            list_.erase(t.remove.depth);
            break;
        case ControlTag::DoAction:
            if (withActions && ctx.machine && ctx.queue.size() < kMaxQueuedPerTick)
                ctx.queue.push_back(PendingActions{weak_from_this(), t.actions});
            break;
        case ControlTag::InitAction:
            // Once per movie, when its frame is first reached (even when passed over).
            if (ctx.machine && ctx.initDone && t.actions && ctx.initDone->insert(t.actions.get()).second &&
                ctx.initQueue.size() < kMaxQueuedPerTick)
                ctx.initQueue.push_back(PendingActions{weak_from_this(), t.actions});
            break;
        case ControlTag::Background:
            break;
        case ControlTag::Sound:
            if (withActions && ctx.sound && t.soundIndex < def_->sounds.size()) {
                const StartSound& s = def_->sounds[t.soundIndex];
                ctx.sound->startSound(s.soundId, s.info);
            }
            break;
        }
    }
}

void Timeline::advance(PlayContext& ctx) {
    // Children first, in depth order, then this timeline's own frame; objects the new frame
    // places show their first frame this tick.
    std::vector<std::shared_ptr<Timeline>> children;
    for (auto& [depth, obj] : list_)
        if (obj.timeline) children.push_back(obj.timeline);
    for (auto& c : children) c->advance(ctx);
    if (!def_ || !playing_) return;
    int count = frameCount();
    if (count <= 1) return;
    int next = current_ + 1;
    if (next >= count) gotoFrame(0, ctx);
    else runFrame(next, ctx, true);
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
        std::map<uint16_t, DisplayObject> previous;
        previous.swap(list_);
        previous_ = &previous;
        current_ = -1;
        const int stored = static_cast<int>(def_->frames.size());
        for (int f = 0; f < frame && f < stored; ++f) runFrame(f, ctx, false);
        runFrame(frame, ctx, true);
        previous_ = nullptr;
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
    for (const ControlTag& t : def_->frames[static_cast<size_t>(frame)].tags)
        if (t.kind == ControlTag::DoAction && t.actions) out.push_back(t.actions);
    return out;
}

int Timeline::findLabel(const std::string& label) const {
    if (!def_) return -1;
    auto it = def_->labels.find(lower(label));
    return it == def_->labels.end() ? -1 : it->second;
}

Timeline* Timeline::findChild(const std::string& name) {
    for (auto& [depth, obj] : list_)
        if (obj.timeline && lower(obj.name) == lower(name)) return obj.timeline.get();
    return nullptr;
}

void runActions(PlayContext& ctx) {
    size_t i = 0, j = 0;
    size_t blocks = 0;
    while ((i < ctx.initQueue.size() || j < ctx.queue.size()) && blocks++ < kMaxQueuedPerTick * 2) {
        // Init actions first: a frame's classes exist before its scripts run.
        PendingActions p = i < ctx.initQueue.size() ? ctx.initQueue[i++] : ctx.queue[j++];
        auto t = p.timeline.lock();
        if (!t || !ctx.machine) continue;
        if (p.handler) ctx.machine->runHandler(t->clip(), p.handler);
        else if (p.actions) ctx.machine->runBlock(*p.actions, t->clip());
        if (ctx.queue.size() > kMaxQueuedPerTick || ctx.initQueue.size() > kMaxQueuedPerTick) break;
    }
    ctx.queue.clear();
    ctx.initQueue.clear();
}

}  // namespace swf

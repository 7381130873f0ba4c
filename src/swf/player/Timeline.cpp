#include "player/Timeline.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "format/Numbers.h"
#include "format/Reader.h"
#include "player/Mixer.h"

namespace swf {

namespace {

constexpr size_t kMaxActionsPerTick = 100000;
constexpr size_t kMaxQueuedPerTick = 10000;

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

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
                slot.timeline->start(ctx);
            } else if (ch->kind == Character::Button) {
                slot.timeline = std::make_shared<Timeline>(nullptr, nesting_ + 1);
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
            if (withActions && ctx.queue.size() < kMaxQueuedPerTick)
                ctx.queue.push_back(PendingActions{weak_from_this(), t.actionOffset, t.actionLength});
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

namespace {

struct Value {
    bool isNumber = false;
    double number = 0;
    std::string text;
};

Timeline* resolveTarget(Timeline* self, Timeline* root, const std::string& path) {
    if (path.empty()) return self;
    Timeline* t = self;
    size_t i = 0;
    if (path[0] == '/') {
        t = root;
        i = 1;
    }
    while (t && i < path.size()) {
        size_t j = path.find_first_of("/.", i);
        std::string part = path.substr(i, j == std::string::npos ? std::string::npos : j - i);
        if (part == "_root" || part == "_level0") t = root;
        else if (!part.empty() && part != "this") t = t->findChild(part);
        if (j == std::string::npos) break;
        i = j + 1;
    }
    return t;
}

void runActionBlock(PlayContext& ctx, Timeline* self, Timeline* root, uint32_t offset, uint32_t length, size_t& budget) {
    const auto& body = ctx.movie.file.body;
    if (size_t(offset) + length > body.size()) return;
    Reader r(body.data() + offset, length);
    Timeline* target = self;
    std::vector<Value> stack;
    while (r.ok() && !r.atEnd()) {
        if (budget == 0) return;
        --budget;
        uint8_t code = r.readU8();
        if (code == 0) break;
        uint16_t len = code >= 0x80 ? r.readU16() : 0;
        Reader a = r.sub(len);
        if (!r.ok()) break;
        switch (code) {
        case 0x04:  // NextFrame: go on one frame and stop there
            if (target) {
                target->gotoFrame(target->currentFrame() + 1, ctx);
                target->setPlaying(false);
            }
            break;
        case 0x05:  // PrevFrame: go back one frame and stop there
            if (target) {
                target->gotoFrame(target->currentFrame() - 1, ctx);
                target->setPlaying(false);
            }
            break;
        case 0x06:  // Play
            if (target) target->setPlaying(true);
            break;
        case 0x07:  // Stop
            if (target) target->setPlaying(false);
            break;
        case 0x17:  // Pop
            if (!stack.empty()) stack.pop_back();
            break;
        case 0x81: {  // GotoFrame
            uint16_t f = a.readU16();
            if (a.ok() && target) target->gotoFrame(f, ctx);  // playing or not stays as it is
            break;
        }
        case 0x8B: {  // SetTarget
            std::string path = a.readString();
            target = resolveTarget(self, root, path);
            break;
        }
        case 0x8C: {  // GotoLabel
            std::string label = a.readString();
            if (target) {
                int f = target->findLabel(label);
                if (f >= 0) target->gotoFrame(f, ctx);
            }
            break;
        }
        case 0x96:  // Push
            while (a.ok() && !a.atEnd() && stack.size() < 1024) {
                uint8_t type = a.readU8();
                Value v;
                switch (type) {
                case 0: v.text = a.readString(); break;
                case 1: v.isNumber = true; v.number = a.readFloat(); break;
                case 2: case 3: break;
                case 4: a.readU8(); break;
                case 5: v.isNumber = true; v.number = a.readU8(); break;
                case 6: {
                    uint32_t hi = a.readU32(), lo = a.readU32();
                    uint64_t bits = (uint64_t(hi) << 32) | lo;
                    double d;
                    std::memcpy(&d, &bits, 8);
                    v.isNumber = true;
                    v.number = d;
                    break;
                }
                case 7: v.isNumber = true; v.number = a.readS32(); break;
                case 8: a.readU8(); break;
                case 9: a.readU16(); break;
                default: a.fail(); break;
                }
                if (a.ok()) stack.push_back(v);
            }
            break;
        case 0x9F: {  // GotoFrame2
            uint8_t flags = a.readU8();
            int bias = (flags & 2) ? a.readU16() : 0;
            if (!a.ok() || stack.empty() || !target) break;
            Value v = stack.back();
            stack.pop_back();
            // A number (or a text that is one) is a 1-based frame; other texts are labels.
            int frame = -1;
            char* end = nullptr;
            double n = v.isNumber ? v.number : std::strtod(v.text.c_str(), &end);
            if (v.isNumber || (!v.text.empty() && end && *end == 0))
                frame = clampTo(int64_t(toInt32(n)) - 1 + bias, -1, INT32_MAX);
            else
                frame = target->findLabel(v.text);
            if (frame >= 0) target->gotoFrame(frame, ctx);
            target->setPlaying(flags & 1);
            break;
        }
        default:
            break;  // other actions are skipped by their length
        }
    }
}

}  // namespace

void runActions(PlayContext& ctx) {
    size_t budget = kMaxActionsPerTick;
    size_t i = 0;
    while (i < ctx.queue.size() && budget > 0) {
        PendingActions p = ctx.queue[i++];
        auto t = p.timeline.lock();
        if (!t) continue;
        runActionBlock(ctx, t.get(), ctx.root ? ctx.root : t.get(), p.offset, p.length, budget);
        if (ctx.queue.size() > kMaxQueuedPerTick) break;
    }
    ctx.queue.clear();
}

}  // namespace swf

#include "player/MovieLoader.h"

#include <algorithm>

#include "player/ScriptBridge.h"
#include "script/Machine.h"
#include "script/builtins/BuiltinUtil.h"

namespace swf {

namespace {

const TimelineDef& kNoFrames = emptyTimeline();

}  // namespace

Timeline* MovieLoader::level(int n) const {
    if (n == 0) return root_.get();
    auto it = levels_.find(n);
    return it == levels_.end() ? nullptr : it->second->timeline();
}

int MovieLoader::levelOf(const Timeline* top) const {
    if (!top) return -1;
    if (top == root_.get()) return 0;
    for (const auto& [n, obj] : levels_)
        if (obj->timeline() == top) return n;
    return -1;
}

bool MovieLoader::request(const script::DisplayHost::LoadRequest& r) {
    Pending p;
    p.kind = r.kind;
    p.url = r.url;
    p.listener = r.listener;
    if (r.data) {
        p.data = *r.data;
        p.fetched = true;
    }
    // A movie asked for is there at the end of the next frame; see setFirstFrame for the
    // exception.
    p.framesLeft = firstFrame_ && r.kind != script::DisplayHost::LoadRequest::Variables ? 2 : 1;
    if (r.clip) {
        script::ClipObject* live = r.clip->live();
        Timeline* t = live ? live->display().timeline() : nullptr;
        if (!t) return false;  // only clips and levels take movies
        // A movie's root is its level.
        const int n = t->parent() ? -1 : levelOf(t);
        if (n >= 0) p.level = n;
        else p.clip = t->weak_from_this();
    } else {
        if (r.level < 0 || r.level > kMaxLevelNumber) return false;
        p.level = r.level;
    }
    // A newer request for the same target takes the place of the one waiting.
    pending_.erase(std::remove_if(pending_.begin(), pending_.end(), [&](const Pending& q) { return sameTarget(p, q); }),
                   pending_.end());
    if (pending_.size() >= kMaxPendingMovieLoads) return false;
    pending_.push_back(std::move(p));
    return true;
}

bool MovieLoader::sameTarget(const Pending& a, const Pending& b) {
    using Kind = script::DisplayHost::LoadRequest::Kind;
    if ((a.kind == Kind::Variables) != (b.kind == Kind::Variables)) return false;
    if (a.level >= 0) return b.level == a.level;
    return b.level < 0 && !b.clip.owner_before(a.clip) && !a.clip.owner_before(b.clip);
}

DisplayObject* MovieLoader::targetOf(const Pending& p, bool make) {
    if (p.level == 0) return rootObject_.get();
    if (p.level > 0) {
        auto it = levels_.find(p.level);
        if (it != levels_.end()) return it->second.get();
        if (!make || levels_.size() >= kMaxLevels) return nullptr;
        auto obj = std::make_shared<DisplayObject>();
        obj->part = display::Sprite{};
        obj->depth = kTimelineDepthBase;
        return (levels_[p.level] = obj).get();
    }
    auto t = p.clip.lock();
    return t && t->clip() && t->clip()->display() ? t->displayObject() : nullptr;
}

void MovieLoader::replaceContent(DisplayObject& obj, std::shared_ptr<const MovieDef> movie, PlayContext& ctx) {
    Timeline* parent = obj.parent;
    // _lockroot set on the clip stays with the movie loaded into it.
    bool locked = false;
    // The handlers of the placed clip (its onClipEvent blocks) stay with it: a movie loaded into
    // a clip runs them, as the clip's load and enterFrame handlers that watch the loading do.
    std::vector<ClipAction> events;
    if (std::shared_ptr<Timeline> old = obj.sharedTimeline()) {
        events = old->clipEvents();
        locked = old->clip() && old->clip()->lockRoot();
        old->queueEvent(ctx, kClipEventUnload, true);
        old->detachClips();
        old->orphan();
    }
    // The object keeps its name, depth, position and colour; its timeline is the new movie's.
    const int nesting = parent ? parent->nesting() + 1 : 0;
    auto t = std::make_shared<Timeline>(movie ? &movie->root : &kNoFrames, nesting);
    t->setMovie(movie);
    t->keepClipEvents(std::move(events));
    obj.character = nullptr;
    obj.characterId = 0;
    obj.part = display::Sprite{t};
    if (&obj == rootObject_.get()) {
        root_ = t;
        if (bridge_) bridge_->setRoot(t.get());
    }
    if (nesting >= kMaxNesting) return;
    t->bind(ctx, parent, &obj);
    if (locked && t->clip()) t->clip()->setLockRoot(true);
    t->start(ctx);
    if (movie) t->queueEvent(ctx, kClipEventLoad, false);
}

void MovieLoader::loadInto(const Pending& p, PlayContext& ctx) {
    using Kind = script::DisplayHost::LoadRequest::Kind;
    if (p.kind == Kind::Unload) {
        DisplayObject* obj = targetOf(p, false);
        if (!obj) return;
        if (p.level > 0) {
            std::shared_ptr<DisplayObject> held = levels_[p.level];
            if (Timeline* t = held->timeline()) {
                t->queueEvent(ctx, kClipEventUnload, true);
                t->detachClips();
            }
            levels_.erase(p.level);
            return;
        }
        replaceContent(*obj, nullptr, ctx);
        return;
    }
    script::Machine& m = *ctx.machine;
    script::Host::LoadAnswer answer;
    if (p.fetched) {
        answer.status = script::Host::LoadStatus::Loaded;
        answer.data = p.data;
    } else {
        answer = m.host().loadData(p.url);
    }
    auto targetValue = [&]() {
        DisplayObject* obj = targetOf(p, false);
        Timeline* t = obj ? obj->timeline() : nullptr;
        script::ClipObject* c = t ? t->clip() : nullptr;
        return c ? script::Value(static_cast<script::Object*>(c)) : script::Value();
    };
    auto fail = [&](const char* error) {
        if (p.listener) broadcast(m, p.listener, {script::Value("onLoadError"), targetValue(), script::Value(error), script::Value(0)});
    };
    // A failed load leaves the target as it was.
    if (answer.status != script::Host::LoadStatus::Loaded) return fail(answer.status == script::Host::LoadStatus::Refused ? "IllegalRequest" : "URLNotFound");
    // The room check comes before anything is decoded: the movie's bytes as its header gives
    // them (or as many as came, if more), and the bitmap pixels the player's movies still have
    // room for, which bound its decoding.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(answer.data.data());
    const uint64_t headerLength =
        answer.data.size() >= 8 ? uint64_t(bytes[4]) | uint64_t(bytes[5]) << 8 | uint64_t(bytes[6]) << 16 | uint64_t(bytes[7]) << 24 : 0;
    const uint64_t declared = std::max<uint64_t>(headerLength, answer.data.size());
    size_t pixelsLeft = 0;
    if (!roomFor(declared, ctx, pixelsLeft)) return fail("LoadNeverCompleted");
    auto movie = std::make_shared<MovieDef>();
    std::string error;
    // So do bytes that are no movie, and a movie whose bitmaps do not fit the player's room.
    const bool made = loadMovieDef(bytes, answer.data.size(), *movie, error, pixelsLeft);
    pixelCredit_ -= int64_t(movie->bitmapPixels);  // decoded, whether the movie is kept or not
    if (!made || movie->bitmapsOutOfRoom) return fail("LoadNeverCompleted");
    movie->url = p.url;
    movie->systemFonts = ctx.movie.systemFonts;  // device text as the player's own movie draws it
    Loaded record;
    record.movie = movie;
    record.bytes = declared;
    record.pixels = movie->bitmapPixels;
    for (const Frame& f : movie->root.frames)
        for (const ControlTag& tag : f.tags)
            if (const auto* init = std::get_if<control::InitAction>(&tag); init && init->actions)
                record.initBlocks.push_back(init->actions.get());
    loaded_.push_back(std::move(record));
    const double size = double(answer.data.size());
    DisplayObject* obj = targetOf(p, true);
    if (!obj) return fail("URLNotFound");
    if (p.listener) broadcast(m, p.listener, {script::Value("onLoadStart"), targetValue()});
    obj = targetOf(p, true);  // the handler may have removed it
    if (!obj) return;
    replaceContent(*obj, std::move(movie), ctx);
    // From now on the target is the new timeline's clip (the old one's is gone).
    std::shared_ptr<Timeline> now = obj->sharedTimeline();
    auto loadedClip = [&now]() {
        script::ClipObject* c = now && now->displayObject() && now->clip() && now->clip()->display() ? now->clip() : nullptr;
        return c ? script::Value(static_cast<script::Object*>(c)) : script::Value();
    };
    if (!p.listener) return;
    broadcast(m, p.listener, {script::Value("onLoadProgress"), loadedClip(), script::Value(size), script::Value(size)});
    broadcast(m, p.listener, {script::Value("onLoadComplete"), loadedClip(), script::Value(0)});
    if (now && inits_.size() < kMaxPendingMovieLoads) inits_.emplace_back(p.listener, now);
}

bool MovieLoader::roomFor(uint64_t bytes, PlayContext& ctx, size_t& pixelsLeft) {
    uint64_t total = 0;
    size_t pixels = ctx.movie.bitmapPixels;
    for (auto it = loaded_.begin(); it != loaded_.end();) {
        if (it->movie.expired()) {
            if (ctx.initDone)
                for (const ActionBlock* b : it->initBlocks) ctx.initDone->erase(b);
            it = loaded_.erase(it);
        } else {
            total += it->bytes;
            pixels += it->pixels;
            ++it;
        }
    }
    pixelsLeft = pixels < kMaxPlayerPixels ? kMaxPlayerPixels - pixels : 0;
    return loaded_.size() < kMaxLoadedMovies && total + bytes <= kMaxLoadedMovieBytes;
}

void MovieLoader::broadcast(script::Machine& m, script::Object* listener, std::vector<script::Value> args) {
    if (m.stopped()) return;
    m.callMethod(script::Value(listener), "broadcastMessage", std::move(args));
    if (m.hasException() && !m.aborted()) m.takeException();
}

bool MovieLoader::announceInits(PlayContext& ctx) {
    if (inits_.empty() || !ctx.machine) return false;
    auto inits = std::move(inits_);
    inits_.clear();
    for (auto& [listener, timeline] : inits) {
        std::shared_ptr<Timeline> t = timeline.lock();
        if (!t || !t->clip() || !t->clip()->display()) continue;
        broadcast(*ctx.machine, listener, {script::Value("onLoadInit"), script::Value(static_cast<script::Object*>(t->clip()))});
    }
    return true;
}

void MovieLoader::trace(script::Tracer& t) const {
    for (const Pending& p : pending_)
        if (p.listener) t.mark(p.listener);
    for (const auto& [listener, timeline] : inits_) t.mark(listener);
}

void MovieLoader::loadMovies(PlayContext& ctx) {
    if (!ctx.machine) return;
    using Kind = script::DisplayHost::LoadRequest::Kind;
    std::vector<Pending> due;
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->kind != Kind::Variables && --it->framesLeft <= 0) {
            due.push_back(std::move(*it));
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    // The player answers the last request first. Once the tick's credit for decoding bitmaps is
    // spent, the rest wait, in their order, unless a newer request for their target came since.
    pixelCredit_ = std::min(pixelCredit_ + int64_t(kLoadPixelsPerTick), int64_t(kLoadPixelsPerTick));
    size_t answered = 0;
    for (auto it = due.rbegin(); it != due.rend() && pixelCredit_ > 0; ++it, ++answered) loadInto(*it, ctx);
    if (answered == due.size()) return;
    due.resize(due.size() - answered);
    due.erase(std::remove_if(due.begin(), due.end(),
                             [&](const Pending& d) {
                                 return std::any_of(pending_.begin(), pending_.end(),
                                                    [&](const Pending& q) { return sameTarget(d, q); });
                             }),
              due.end());
    for (Pending& d : due) d.framesLeft = 0;
    pending_.insert(pending_.begin(), std::make_move_iterator(due.begin()), std::make_move_iterator(due.end()));
}

void MovieLoader::loadVariables(PlayContext& ctx) {
    if (!ctx.machine) return;
    using Kind = script::DisplayHost::LoadRequest::Kind;
    std::vector<Pending> due;
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->kind == Kind::Variables) {
            due.push_back(std::move(*it));
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    script::Machine& m = *ctx.machine;
    for (const Pending& p : due) {
        script::Host::LoadAnswer answer = m.host().loadData(p.url);
        if (answer.status != script::Host::LoadStatus::Loaded || answer.data.size() > kMaxLoadedTextBytes)
            continue;
        // Variables loaded into a level that holds no movie make the level, an empty movie that
        // holds them (a movie may keep its settings there and wait for them).
        DisplayObject* obj = targetOf(p, p.level > 0);
        if (obj && p.level > 0 && !obj->timeline()) replaceContent(*obj, nullptr, ctx);
        Timeline* t = obj ? obj->timeline() : nullptr;
        if (!t || !t->clip()) continue;
        std::string text = std::move(answer.data);
        if (m.version() >= 6 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
        // Line ends and spaces around the text are no part of the last value.
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        script::builtins::decodeVariables(m, t->clip(), text);
        if (m.hasException() && !m.aborted()) m.takeException();
        // onClipEvent(data), then onData.
        t->queueEvent(ctx, kClipEventData, false);
        if (m.version() >= 6 && ctx.queue.size() < kMaxQueuedPerTick)
            ctx.queue.push_back(PendingActions(t->weak_from_this(), nullptr, "onData"));
    }
}

}  // namespace swf

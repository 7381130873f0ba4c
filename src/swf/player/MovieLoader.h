// Levels and what scripts load into them and into clips: other movies (loadMovie,
// loadMovieNum), variables (loadVariables, loadVariablesNum) and unloading. Requests wait for
// the next frame, as the player's do: variables arrive before that frame's timers, movies after
// its timelines moved on (the last request first), each showing its first frame then.
// Level 0 is the player's own root; levels above it are drawn over it, each with its own movie.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "player/Timeline.h"
#include "script/Clip.h"

namespace swf {

class ScriptBridge;

class MovieLoader {
public:
    // The player's level 0 (both slots are updated when a movie replaces it).
    MovieLoader(std::shared_ptr<DisplayObject>& rootObject, std::shared_ptr<Timeline>& root)
        : rootObject_(rootObject), root_(root) {}
    void setBridge(ScriptBridge* bridge) { bridge_ = bridge; }

    bool request(const script::DisplayHost::LoadRequest& r);
    // While the movie's first frame plays (before the first advance): movies asked for then
    // arrive a frame later than those asked for on later frames, as the player's do.
    // While set, movies asked for take a frame longer. The player sets it for the first frame of
    // an SWF 5 movie (one case shows it, an SWF 5 movie reloading itself into levels; SWF 8
    // movies' first-frame loads arrive with the next frame as any other).
    void setFirstFrame(bool first) { firstFrame_ = first; }
    void loadVariables(PlayContext& ctx);
    void loadMovies(PlayContext& ctx);

    // onLoadInit for the movies loaded this tick, once their first frame's scripts ran; true
    // when any was told (its handlers may have queued more).
    bool announceInits(PlayContext& ctx);
    // The listeners waiting, for the collector.
    void trace(script::Tracer& t) const;

    // Levels above 0 that hold a movie, by number.
    const std::map<int, std::shared_ptr<DisplayObject>>& levels() const { return levels_; }
    Timeline* level(int n) const;
    // The level of a timeline without a parent, -1 when it is none.
    int levelOf(const Timeline* top) const;

private:
    struct Pending {
        script::DisplayHost::LoadRequest::Kind kind;
        std::string url;
        int level = -1;
        std::weak_ptr<Timeline> clip;
        int framesLeft = 1;  // advances until it is answered
        script::Object* listener = nullptr;  // a MovieClipLoader, told how the load went
        std::string data;                    // the bytes, when fetched already
        bool fetched = false;
    };
    // Whether two requests name the same target (a newer one takes the other's place).
    static bool sameTarget(const Pending& a, const Pending& b);
    void broadcast(script::Machine& m, script::Object* listener, std::vector<script::Value> args);
    void loadInto(const Pending& p, PlayContext& ctx);
    // The object a request names now: a level's (made when missing and made is set), or a
    // clip's; null when it is gone.
    DisplayObject* targetOf(const Pending& p, bool make);
    void replaceContent(DisplayObject& obj, std::shared_ptr<const MovieDef> movie, PlayContext& ctx);

    std::shared_ptr<DisplayObject>& rootObject_;
    std::shared_ptr<Timeline>& root_;
    ScriptBridge* bridge_ = nullptr;
    std::map<int, std::shared_ptr<DisplayObject>> levels_;
    std::vector<Pending> pending_;
    std::vector<std::pair<script::Object*, std::weak_ptr<Timeline>>> inits_;
    // The loaded movies (alive while a timeline shows them) and their init action blocks: a
    // movie that goes takes its blocks out of the player's done set, so that a later movie's
    // blocks at the same addresses still run.
    struct Loaded {
        std::weak_ptr<const MovieDef> movie;
        uint64_t bytes = 0;
        size_t pixels = 0;  // of its decoded bitmaps
        std::vector<const ActionBlock*> initBlocks;
    };
    // Forgets the movies gone; false when another of `bytes` would pass the caps. pixelsLeft:
    // the decoded bitmap pixels the player's movies (its own and those alive) leave room for.
    bool roomFor(uint64_t bytes, PlayContext& ctx, size_t& pixelsLeft);
    std::vector<Loaded> loaded_;
    bool firstFrame_ = false;
    // What is left to decode loaded movies' bitmaps with this tick (kLoadPixelsPerTick); below
    // zero when a load overdrew it.
    int64_t pixelCredit_ = int64_t(kLoadPixelsPerTick);
};

}  // namespace swf

namespace swf {

// _root as a clip sees it: the top of its tree, or from SWF 7 the nearest clip on the way up
// (itself included) whose _lockroot is true. root: level 0's timeline, for a clip that is gone.
script::ClipObject* loadedRootOf(script::ClipObject* clip, Timeline* root, PlayContext* ctx);
// The level a target path starts with ("_level3.a.b"), with i set past its name; null when the
// path starts otherwise or the level holds no movie.
Timeline* levelAtPathStart(const std::string& path, const MovieLoader* loader, Timeline* root, size_t& i);

}  // namespace swf

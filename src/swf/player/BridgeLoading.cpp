// The display's side of loading as scripts see it: levels in paths, _root with _lockroot, load
// requests and the bytes of a clip's movie.
#include <algorithm>

#include "player/MovieLoader.h"
#include "player/ScriptBridge.h"
#include "script/Machine.h"

namespace swf {

namespace {

Timeline* timelineOfClip(script::ClipObject* clip) {
    script::ClipObject* live = clip ? clip->live() : nullptr;
    if (!live) return nullptr;
    // A text field stands on its parent's timeline.
    if (DisplayObject* field = live->display().field()) return field->parent;
    return live->display().timeline();
}

}  // namespace

script::ClipObject* loadedRootOf(script::ClipObject* clip, Timeline* root, PlayContext* ctx) {
    Timeline* t = timelineOfClip(clip);
    if (!t) return root ? root->clip() : nullptr;
    script::Machine* m = ctx ? ctx->machine : nullptr;
    const bool locks = m && m->version() >= 7;
    Timeline* top = t;
    for (int i = 0; t && i <= kMaxNesting + 1; t = t->parent(), ++i) {
        top = t;
        if (locks && t->clip() && t->clip()->lockRoot()) return t->clip();
    }
    return top->clip();
}

Timeline* levelAtPathStart(const std::string& path, const MovieLoader* loader, Timeline* root, size_t& i) {
    if (path.size() < 7 || path.compare(0, 6, "_level") != 0) return nullptr;
    int n = 0;
    i = 6;
    while (i < path.size() && path[i] >= '0' && path[i] <= '9') {
        if (n > kMaxLevelNumber) return nullptr;
        n = n * 10 + (path[i++] - '0');
    }
    if (i == 6) return nullptr;
    if (loader) return loader->level(n);
    return n == 0 ? root : nullptr;
}

bool ScriptBridge::requestLoad(const LoadRequest& r) { return loader_ && loader_->request(r); }

int ScriptBridge::levelNumber(script::ClipObject* clip) {
    Timeline* t = timelineOf(clip);
    if (!t || t->parent() || !loader_) return 0;
    return std::max(0, loader_->levelOf(t));
}

double ScriptBridge::movieBytes(script::ClipObject* clip) {
    Timeline* t = timelineOf(clip);
    if (!t) return 0;
    const MovieDef& movie = t->loadedMovie() ? *t->loadedMovie() : movie_;
    // A movie's root and the clips its tags placed count the movie's bytes; clips scripts made
    // empty have none.
    DisplayObject* d = t->displayObject();
    const bool ofMovie = t->def() == &movie.root || (d && d->character);
    return ofMovie ? double(movie.file.header.fileLength) : 0.0;
}

}  // namespace swf

#include "Player.h"
#include "Limits.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <new>
#include <set>

#include "player/Character.h"
#include "player/Drawing.h"
#include "player/Effects.h"
#include "player/HitTest.h"
#include "player/Mixer.h"
#include "player/MovieLoader.h"
#include "player/ScriptBridge.h"
#include "player/Timeline.h"
#include "script/Machine.h"
#include "script/builtins/SharedObject.h"
#include "render/Geometry.h"
#include "render/Pixel.h"
#include "render/Renderer.h"
#include "text/DeviceText.h"
#include "text/Field.h"
#include "player/MovieFonts.h"

namespace swf {

namespace {

class ScriptHost : public script::Host {
public:
    ScriptOptions options;
    double movieMs = 0;
    int stageW = 0, stageH = 0;
    double now() override { return options.startTime + movieMs; }
    double timezoneOffsetMinutes(double) override { return options.timezoneOffsetMinutes; }
    double movieTime() override { return movieMs; }
    void trace(const std::string& line) override {
        if (options.trace) options.trace(line);
    }
    void getURL(const std::string& url, const std::string& target, int) override {
        if (options.getURL) options.getURL(url, target);
    }
    void fscommand(const std::string& command, const std::string& args) override {
        if (options.getURL) options.getURL("FSCommand:" + command, args);
    }
    LoadAnswer loadData(const std::string& url) override {
        LoadAnswer a;
        if (!options.load) {
            a = Host::loadData(url);
        } else {
            LoadedFile f = options.load(url);
            a.status = f.status == LoadedFile::Loaded     ? LoadStatus::Loaded
                       : f.status == LoadedFile::Refused ? LoadStatus::Refused
                                                         : LoadStatus::NotFound;
            // More than a host may hand over counts as not found.
            if (a.status == LoadStatus::Loaded && f.data.size() <= kMaxLoadedFileBytes) a.data = std::move(f.data);
            else if (a.status == LoadStatus::Loaded) a.status = LoadStatus::NotFound;
        }
        if (a.status == LoadStatus::Refused) note("a load was refused: " + url, "load refused");
        if (a.status == LoadStatus::NotFound) note("a file to load was not found: " + url, "load not found");
        return a;
    }
    void note(const std::string& line, const std::string& kind) override {
        if (movie) movie->note(line, kind);
    }
    MovieDef* movie = nullptr;  // whose notes the scripts' add to
    int stageWidth() override { return stageW; }
    int stageHeight() override { return stageH; }
    int screenWidth() override { return options.screenWidth; }
    int screenHeight() override { return options.screenHeight; }
    // Made when the machine is, with the host's store and the movie's address.
    std::unique_ptr<script::SharedObjects> sharedObjectState;
    script::SharedObjects* sharedObjects() override { return sharedObjectState.get(); }
};

}  // namespace

struct Player::Impl {
    MovieDef movie;
    // The machine outlives the timelines (their clips detach as they go).
    ScriptHost scriptHost;
    std::unique_ptr<script::Machine> machine;
    std::unique_ptr<ScriptBridge> bridge;
    std::set<const ActionBlock*> initDone;
    std::shared_ptr<DisplayObject> rootObject;  // _level0 as a display object
    std::shared_ptr<Timeline> root;
    // Levels above 0 and the movies and variables scripts load.
    MovieLoader loader{rootObject, root};
    // The movie whose fonts and bitmaps the drawing uses now (a loaded movie's own while its
    // timelines are drawn).
    const MovieDef* drawing = nullptr;
    int instanceCount = 0;
    std::shared_ptr<LiveObjects> live = std::make_shared<LiveObjects>();
    Renderer renderer;
    std::unique_ptr<Mixer> mixer;
    bool soundOn = true;
    // The driver's request to end the frame under way (ScriptOptions::interrupt); may be null.
    std::shared_ptr<Interrupt> interrupt;
    bool interrupted() const { return interrupt && interrupt->requested(); }
    Mixer* sound() { return soundOn ? mixer.get() : nullptr; }

    PlayContext context() {
        PlayContext ctx{movie, root.get(), {}, nullptr, nullptr, nullptr, {}, {}, {}};
        ctx.machine = machine && !machine->stopped() ? machine.get() : nullptr;
        ctx.display = bridge.get();
        ctx.initDone = &initDone;
        ctx.sound = sound();
        ctx.instanceCount = &instanceCount;
        ctx.live = live;
        ctx.interrupt = interrupt.get();
        if (bridge) bridge->setContext(nullptr);
        return ctx;
    }
    // Runs what the tick queued, then the collector if it is due.
    void finishTick(PlayContext& ctx) {
        if (bridge) bridge->setContext(&ctx);
        runActions(ctx);
        // Movies loaded by a MovieClipLoader are announced once their first frame ran.
        if (loader.announceInits(ctx)) runActions(ctx);
        if (bridge) bridge->refreshTextFields();
        if (bridge) bridge->setContext(nullptr);
        if (machine && !machine->stopped()) {
            // Timed for the benchmarks only: nothing the movie sees depends on it.
            auto start = std::chrono::steady_clock::now();
            machine->collectIfDue();
            double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (seconds > worstCollectorSlice) worstCollectorSlice = seconds;
        }
    }
    double worstCollectorSlice = 0;

    void drawList(Timeline& tl, const Matrix& m, const ColorTransform& cx, int nesting);
    void drawObject(DisplayObject& obj, const Matrix& m, const ColorTransform& cx, int nesting);
    void drawContent(DisplayObject& obj, const Matrix& m, const ColorTransform& cx, int nesting);
    void drawBare(DisplayObject& obj, const Matrix& m, const ColorTransform& cx, int nesting);
    void drawPlaced(DisplayObject& obj, const Matrix& m, const ColorTransform& cx, int nesting);
    Matrix toDevice;  // stage twips to the surface's pixels, while a frame is drawn
    void drawText(const DefineText& text, const Matrix& m, const ColorTransform& cx);
    void drawEditText(const DefineEditText& e, const Matrix& m, const ColorTransform& cx);
};

Player::Player() : impl_(new Impl) {}
// The end of the run: every shared object's data is written, as the player writes it when a
// movie closes.
Player::~Player() {
    if (!impl_ || !impl_->machine || !impl_->scriptHost.sharedObjectState) return;
    try {
        script::builtins::flushSharedObjects(*impl_->machine, *impl_->scriptHost.sharedObjectState);
    } catch (const std::exception&) {
        // Out of memory while writing: what was stored before stays.
    }
}

LoadResult Player::load(const uint8_t* data, size_t size) { return load(data, size, ScriptOptions{}); }

LoadResult Player::load(const uint8_t* data, size_t size, const ScriptOptions& scripts) {
    return load(data, size, scripts, nullptr);
}

LoadResult Player::load(const uint8_t* data, size_t size, const ScriptOptions& scripts, std::shared_ptr<HostFonts> fonts) {
    LoadResult result;
    try {
        std::unique_ptr<Player> p(new Player());
        std::string error;
        if (!loadMovieDef(data, size, p->impl_->movie, error)) {
            result.error = error;
            return result;
        }
        Impl& im = *p->impl_;
        im.movie.url = scripts.url;
        im.interrupt = scripts.interrupt;
        im.renderer.setInterrupt(im.interrupt.get());
        if (fonts) {
            im.movie.systemFonts = std::make_shared<text::SystemFonts>(std::move(fonts));
            MovieDef* movie = &im.movie;
            im.movie.systemFonts->onMissingFace([movie](const std::string& face, const std::string& used) {
                movie->note("device font \"" + face + "\" not found: drawn with " +
                                (used.empty() ? "the engine's built-in widths, undrawn" : "\"" + used + "\""),
                            "font " + face);
            });
        }
        im.scriptHost.movie = &im.movie;
        im.root = std::make_shared<Timeline>(&im.movie.root, 0);
        im.rootObject = std::make_shared<DisplayObject>();
        im.rootObject->part = display::Sprite{im.root};
        im.rootObject->depth = kTimelineDepthBase;
        im.mixer = std::make_unique<Mixer>(im.movie);
        if (scripts.enabled) {
            im.scriptHost.options = scripts;
            im.scriptHost.sharedObjectState =
                std::make_unique<script::SharedObjects>(scripts.sharedObjects.get(), scripts.url);
            im.scriptHost.stageW = p->stageWidth();
            im.scriptHost.stageH = p->stageHeight();
            script::MachineSettings settings;
            settings.version = im.movie.file.header.version;
            settings.randomSeed = scripts.randomSeed;
            settings.actionBudgetPerFrame = scripts.actionBudgetPerFrame;
            settings.collectorWorkPerFrame = scripts.collectorWorkPerFrame;
            settings.interrupt = scripts.interrupt.get();
            im.machine = std::make_unique<script::Machine>(im.scriptHost, settings);
            im.bridge = std::make_unique<ScriptBridge>(im.root.get(), im.movie);
            im.machine->setDisplay(im.bridge.get());
            im.bridge->setLoader(&im.loader);
            im.loader.setBridge(im.bridge.get());
            ScriptBridge* bridge = im.bridge.get();
            im.machine->addRoot([bridge](script::Tracer& t) { bridge->traceClips(t); });
        }
        PlayContext ctx = im.context();
        im.loader.setFirstFrame(im.movie.file.header.version <= 5);
        im.root->bind(ctx, nullptr, im.rootObject.get());
        if (ctx.machine) ctx.machine->beginFrame();
        if (im.bridge) im.bridge->setContext(&ctx);
        im.root->start(ctx);
        // The root's onLoad after its first frame's scripts.
        im.root->queueEvent(ctx, kClipEventLoad, false);
        im.finishTick(ctx);
        im.loader.setFirstFrame(false);
        result.player = std::move(p);
    } catch (const std::bad_alloc&) {
        result.player.reset();
        result.error = "movie needs more memory than is available";
    } catch (const std::exception& e) {
        result.player.reset();
        result.error = std::string("movie could not be loaded: ") + e.what();
    }
    return result;
}

float Player::frameRate() const { return impl_->movie.file.header.frameRate; }
int Player::frameCount() const { return impl_->root->frameCount(); }
int Player::currentFrame() const { return std::max(0, impl_->root->currentFrame()); }
int Player::stageWidth() const {
    const Rect& r = impl_->movie.file.header.frameSize;
    return static_cast<int>((int64_t(r.xMax) - r.xMin) / 20);
}
int Player::stageHeight() const {
    const Rect& r = impl_->movie.file.header.frameSize;
    return static_cast<int>((int64_t(r.yMax) - r.yMin) / 20);
}
uint32_t Player::backgroundColor() const {
    const RGBA& c = impl_->movie.background;
    return (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b;
}

bool Player::advance() {
    Impl& im = *impl_;
    try {
        float rate = im.movie.file.header.frameRate;
        im.scriptHost.movieMs += rate > 0 ? 1000.0 / rate : 1000.0 / 12;
        PlayContext ctx = im.context();
        if (ctx.machine) ctx.machine->beginFrame();
        if (im.bridge) {
            im.bridge->setContext(&ctx);
            im.bridge->firstFrameDone();
        }
        // Timers that fell due since the last frame fire first, then the timelines move on.
        // Variables asked for on the last frame arrive before the timers.
        if (ctx.machine) {
            im.loader.loadVariables(ctx);
            runActions(ctx);
            ctx.machine->runTimers(im.scriptHost.movieMs);
            runActions(ctx);
        }
        im.root->advance(ctx);
        // The levels above, from the top down; a level a script unloads meanwhile is let go
        // after its turn.
        std::vector<std::shared_ptr<DisplayObject>> levels;
        for (auto it = im.loader.levels().rbegin(); it != im.loader.levels().rend(); ++it) levels.push_back(it->second);
        for (auto& level : levels)
            if (std::shared_ptr<Timeline> t = level->sharedTimeline()) t->advance(ctx);
        // Movies asked for on the last frame show their first frame.
        if (ctx.machine) im.loader.loadMovies(ctx);
        im.finishTick(ctx);
    } catch (const std::exception&) {
        // Out of memory while playing: the frame stays as it is.
    }
    return !im.interrupted();
}

bool Player::gotoFrame(int frame) {
    try {
        PlayContext ctx = impl_->context();
        if (ctx.machine) ctx.machine->beginFrame();
        if (impl_->bridge) impl_->bridge->setContext(&ctx);
        impl_->root->gotoFrame(frame, ctx);
        impl_->finishTick(ctx);
    } catch (const std::exception&) {
    }
    return !impl_->interrupted();
}

void Player::play() { impl_->root->setPlaying(true); }
void Player::stop() { impl_->root->setPlaying(false); }
bool Player::isPlaying() const { return impl_->root->playing(); }

void Player::setSoundEnabled(bool enabled) {
    if (!enabled) impl_->mixer->stopAll();
    impl_->soundOn = enabled;
}
bool Player::soundEnabled() const { return impl_->soundOn; }

void Player::mixAudio(int16_t* out, size_t frames) {
    if (!out) return;
    if (!impl_->soundOn) {
        std::fill(out, out + frames * 2, int16_t(0));
        return;
    }
    try {
        impl_->mixer->mix(out, frames);
    } catch (const std::exception&) {
        // Out of memory while decoding: this piece is silent and the sounds stop.
        std::fill(out, out + frames * 2, int16_t(0));
        impl_->mixer->stopAll();
    }
}

int Player::soundFramesDue(size_t unheard) const {
    if (!impl_->soundOn || !impl_->root->playing() || !impl_->mixer->hasStream(*impl_->root)) return -1;
    return impl_->mixer->streamFramesDue(*impl_->root, frameRate(), unheard);
}

std::vector<std::string> Player::notes() const {
    std::vector<std::string> all = impl_->movie.notes;
    for (const std::string& p : impl_->mixer->problems()) all.push_back(p);
    return all;
}

namespace {

void describeObject(const DisplayObject& obj, int indent, std::string& out) {
    char line[512];
    const Matrix& m = obj.matrix;
    const char* kind = obj.is<display::Sprite>() ? "clip"
                       : obj.is<display::Button>() ? "button"
                       : obj.is<display::TextField>() ? "text"
                                                      : "shape";
    std::snprintf(line, sizeof line, "%*s%d %s", indent, "", obj.depth, kind);
    out += line;
    if (obj.characterId) out += " #" + std::to_string(obj.characterId);
    if (!obj.name.empty()) out += " \"" + obj.name + "\"";
    std::snprintf(line, sizeof line, " at %.1f,%.1f", m.tx / 20.0, m.ty / 20.0);
    out += line;
    if (m.a != 1 || m.b != 0 || m.c != 0 || m.d != 1) {
        std::snprintf(line, sizeof line, " [%.3g %.3g %.3g %.3g]", m.a, m.b, m.c, m.d);
        out += line;
    }
    const ColorTransform& cx = obj.colorTransform;
    if (cx.mult[3] != 1 || cx.add[3] != 0) {
        std::snprintf(line, sizeof line, " alpha %.3g%+g", cx.mult[3], cx.add[3]);
        out += line;
    }
    if (!obj.visible) out += " hidden";
    if (obj.isMask) out += " masks to " + std::to_string(obj.clipDepth);
    if (!obj.scriptMask.expired()) out += " masked by a clip";
    if (!obj.masking.expired()) out += " mask of a clip";
    if (obj.hasScrollRect) out += " scrollRect";
    if (obj.blendMode) out += " blend " + std::to_string(obj.blendMode);
    if (obj.filters && !obj.filters->empty()) out += " filters " + std::to_string(obj.filters->size());
    if (obj.drawing && !obj.drawing->empty()) {
        Rect b;
        obj.drawing->bounds(true, b);
        std::snprintf(line, sizeof line, " drawn %zu commands in %.1f,%.1f..%.1f,%.1f", obj.drawing->commands(),
                      b.xMin / 20.0, b.yMin / 20.0, b.xMax / 20.0, b.yMax / 20.0);
        out += line;
    }
    if (const display::TextField* f = obj.as<display::TextField>(); f && f->field) {
        std::string text;
        for (char32_t c : f->field->chars()) {
            if (text.size() >= 40) break;
            text += c >= 0x20 && c < 0x7f ? char(c) : '?';
        }
        out += " text \"" + text + "\"";
    }
    out += "\n";
    if (const Timeline* t = obj.timeline(); t && indent < 200)
        for (const auto& [depth, child] : t->displayList())
            if (child) describeObject(*child, indent + 2, out);
}

}  // namespace

std::string Player::describeDisplay() const {
    std::string out;
    if (impl_->rootObject) describeObject(*impl_->rootObject, 0, out);
    for (const auto& [n, level] : impl_->loader.levels()) {
        out += "_level" + std::to_string(n) + ":\n";
        describeObject(*level, 0, out);
    }
    return out;
}

bool Player::emptyWithoutActionScript3() const {
    if (!impl_->movie.actionScript3) return false;
    for (const Frame& f : impl_->movie.root.frames)
        for (const ControlTag& tag : f.tags)
            if (const PlaceObject* p = std::get_if<PlaceObject>(&tag); p && p->characterId) return false;
    return true;
}

uint64_t Player::scriptActionsRun() const { return impl_->machine ? impl_->machine->actionsRun() : 0; }

Player::CollectorStats Player::collectorStats() const {
    CollectorStats s;
    if (impl_->machine) {
        s.slices = impl_->machine->collectorSlices();
        s.worstSliceWork = impl_->machine->worstCollectorSlice();
    }
    s.worstSliceSeconds = impl_->worstCollectorSlice;
    return s;
}

std::string Player::scriptsStoppedReason() const {
    return impl_->machine && impl_->machine->stopped() ? impl_->machine->abortReason() : std::string();
}

void Player::Impl::drawText(const DefineText& text, const Matrix& m, const ColorTransform& cx) {
    const Matrix base = concat(m, text.textMatrix);
    const FontChar* font = nullptr;
    RGBA color;
    float x = 0, y = 0, height = 0;
    size_t drawn = 0;
    const text::SystemFace* device = nullptr;  // the host's face of a font without outlines
    for (const TextRecord& rec : text.textRecords) {
        if (rec.hasFont) {
            const Character* c = drawing->find(rec.fontId);
            font = c ? c->as<FontChar>() : nullptr;
            height = rec.textHeight;
            device = font ? text::deviceFaceOf(movie.systemFonts.get(), font->font, font->glyphs) : nullptr;
        }
        if (rec.hasColor) color = rec.textColor;
        if (rec.hasXOffset) x = rec.xOffset;
        if (rec.hasYOffset) y = rec.yOffset;
        for (const TextGlyph& g : rec.glyphs) {
            if (++drawn > kMaxGlyphsPerText) return;
            if (device && g.glyphIndex < font->font.codeTable.size()) {
                const text::FontFace& face = *device;
                if (const ShapeGeometry* outline = face.outline(face.glyph(font->font.codeTable[g.glyphIndex]))) {
                    const float s = height / float(face.outlineEm());
                    renderer.drawShape(*outline, concat(base, Matrix{s, 0, 0, s, x, y}), cx, &color);
                }
            } else if (font && g.glyphIndex < font->glyphs.size()) {
                float s = height / float(font->font.emSquare);
                Matrix gm = concat(base, Matrix{s, 0, 0, s, x, y});
                renderer.drawShape(font->glyphs[g.glyphIndex], gm, cx, &color);
            }
            x += g.glyphAdvance;
        }
    }
}

void Player::Impl::drawEditText(const DefineEditText& e, const Matrix& m, const ColorTransform& cx) {
    text::drawEditText(renderer, e, m, cx, MovieFonts(*drawing), drawing->file.header.version);
}

namespace {
// A character, a timeline or a field: something to draw.
bool hasContent(DisplayObject& obj) { return obj.character || obj.timeline() || obj.field(); }
}  // namespace

void Player::Impl::drawObject(DisplayObject& obj, const Matrix& parent, const ColorTransform& parentCx, int nesting) {
    if (!obj.visible || !hasContent(obj)) return;
    const Matrix m = concat(parent, obj.matrix);
    const ColorTransform cx = concat(parentCx, obj.colorTransform);
    // A mask a script set: its shapes, where the mask clip stands on the stage, clip this object.
    std::shared_ptr<Timeline> maskTimeline = obj.scriptMask.lock();
    DisplayObject* mask = maskTimeline ? maskTimeline->displayObject() : nullptr;
    if (!mask || mask == &obj || renderer.drawingMask() || nesting > kMaxNesting) {
        drawContent(obj, m, cx, nesting);
        return;
    }
    const DisplayObject* maskParent = mask->parent ? mask->parent->displayObject() : nullptr;
    // The mask clip masks whether it is shown or not: movies hide the clips they mask with (as
    // they hide the templates they duplicate them from).
    renderer.beginMask();
    if (hasContent(*mask))
        drawContent(*mask, concat(maskParent ? concat(toDevice, fullMatrix(maskParent)) : toDevice, mask->matrix),
                    mask->colorTransform, nesting + 1);
    renderer.endMask();
    drawContent(obj, m, cx, nesting);
    renderer.popMask();
}

void Player::Impl::drawContent(DisplayObject& obj, const Matrix& placed, const ColorTransform& cx, int nesting) {
    // A blend mode or filters: drawn into a layer of its own first.
    if (beginEffects(renderer, obj, placed)) {
        drawBare(obj, placed, cx, nesting);
        endEffects(renderer, obj);
    } else {
        drawBare(obj, placed, cx, nesting);
    }
}

void Player::Impl::drawBare(DisplayObject& obj, const Matrix& placed, const ColorTransform& cx, int nesting) {
    const Character* ch = obj.character;
    if (text::Field* field = ch ? nullptr : obj.field()) {
        // A text field a script made.
        field->draw(renderer, placed, cx);
        return;
    }
    Matrix m = placed;
    Rect box;
    // A clip with filters is cached as a bitmap too.
    const bool cached = obj.cacheAsBitmap || (obj.filters && !obj.filters->empty());
    if ((cached || obj.hasOpaqueBackground) && objectLocalBounds(obj, box)) {
        // A cached clip is a bitmap the player lays on whole pixels: the corner of its box is
        // rounded to one (while it is neither rotated nor skewed).
        if (cached && m.b == 0 && m.c == 0) {
            const float bx = m.a * box.xMin + m.tx, by = m.d * box.yMin + m.ty;
            m.tx += std::floor(bx + 0.5f) - bx;
            m.ty += std::floor(by + 0.5f) - by;
        }
        // An opaque background fills the clip's box beneath it.
        if (obj.hasOpaqueBackground) {
            RGBA c = obj.opaqueBackground;
            c.a = 255;
            renderer.fillRect(float(box.xMin), float(box.yMin), float(box.xMax), float(box.yMax), m, premultiply(c));
        }
    }
    // A scroll rectangle shows that part of the clip at its origin, cut to its size; drawn as a
    // mask, the clip is only moved.
    bool scrollClip = false;
    if (obj.hasScrollRect) {
        const Rect& r = obj.scrollRect;
        m = concat(m, Matrix{1, 0, 0, 1, -float(r.xMin), -float(r.yMin)});
        if (!renderer.drawingMask()) {
            renderer.beginMask();
            renderer.fillRect(float(r.xMin), float(r.yMin), float(r.xMax), float(r.yMax), m, 0xffffffffu);
            renderer.endMask();
            scrollClip = true;
        }
    }
    drawPlaced(obj, m, cx, nesting);
    if (scrollClip) renderer.popMask();
}

void Player::Impl::drawPlaced(DisplayObject& obj, const Matrix& m, const ColorTransform& cx, int nesting) {
    const Character* ch = obj.character;
    // What the clip's scripts drew lies beneath its children.
    if (obj.drawing) renderer.drawShape(obj.drawing->geometry(), m, cx);
    if (!ch) {
        // The root and the empty clips scripts made.
        drawList(*obj.timeline(), m, cx, nesting + 1);
        return;
    }
    if (const auto* shape = ch->as<ShapeGeometry>()) {
        renderer.drawShape(*shape, m, cx);
    } else if (const auto* morph = ch->as<DefineMorphShape>()) {
        if (auto* graphic = obj.as<display::Graphic>()) renderer.drawShape(graphic->morphAt(*morph, obj.ratio), m, cx);
    } else if (ch->is<TimelineDef>() || ch->is<DefineButton>()) {
        if (Timeline* t = obj.timeline()) drawList(*t, m, cx, nesting + 1);
    } else if (const auto* staticText = ch->as<DefineText>()) {
        drawText(*staticText, m, cx);
    } else if (const auto* edit = ch->as<DefineEditText>()) {
        if (text::Field* field = obj.field()) field->draw(renderer, m, cx);
        else drawEditText(*edit, m, cx);
    }
    // Bitmaps, fonts and sounds draw nothing placed by themselves.
}

void Player::Impl::drawList(Timeline& tl, const Matrix& m, const ColorTransform& cx, int nesting) {
    if (nesting > kMaxNesting) return;
    // A loaded movie's timelines draw with its own fonts and bitmaps.
    const MovieDef* outer = drawing;
    const MovieDef* own = tl.loadedMovie() ? tl.loadedMovie().get() : &movie;
    struct Restore {
        Impl& im;
        const MovieDef* outer;
        ~Restore() {
            im.drawing = outer;
            im.renderer.setBitmaps(outer);
        }
    } restore{*this, outer};
    drawing = own;
    renderer.setBitmaps(own);
    std::vector<int> clips;  // clip depths of the masks this level pushed
    // The list may change while it is drawn (never by scripts, but hold what is drawn).
    for (auto& [depth, held] : tl.displayList()) {
        DisplayObject& obj = *held;
        while (!clips.empty() && depth > clips.back()) {
            renderer.popMask();
            clips.pop_back();
        }
        if (!obj.masking.expired() && !renderer.drawingMask()) continue;  // drawn as the mask it is
        if (obj.isMask) {
            if (renderer.drawingMask()) continue;  // masks inside a mask are not drawn
            renderer.beginMask();
            drawObject(obj, m, cx, nesting);
            renderer.endMask();
            clips.push_back(obj.clipDepth);
            continue;
        }
        drawObject(obj, m, cx, nesting);
    }
    while (!clips.empty()) {
        renderer.popMask();
        clips.pop_back();
    }
}

bool Player::render(const Surface& s, const RenderOptions& o) {
    if (!s.pixels || s.width <= 0 || s.height <= 0 || int64_t(s.strideBytes) < int64_t(s.width) * 4) return true;
    const int W = s.width, H = s.height;
    const Rect& stage = impl_->movie.file.header.frameSize;
    const float sw = (float(stage.xMax) - stage.xMin) / 20.0f, sh = (float(stage.yMax) - stage.yMin) / 20.0f;
    float sx = 1, sy = 1;
    switch (o.scaleMode) {
    case ScaleMode::ShowAll:
        sx = sy = std::min(W / sw, H / sh);
        break;
    case ScaleMode::NoBorder:
        sx = sy = std::max(W / sw, H / sh);
        break;
    case ScaleMode::ExactFit:
        sx = W / sw;
        sy = H / sh;
        break;
    case ScaleMode::NoScale:
        break;
    }
    float ox, oy;
    if (o.alignMode & AlignLeft) ox = 0;
    else if (o.alignMode & AlignRight) ox = W - sw * sx;
    else ox = (W - sw * sx) * 0.5f;
    if (o.alignMode & AlignTop) oy = 0;
    else if (o.alignMode & AlignBottom) oy = H - sh * sy;
    else oy = (H - sh * sy) * 0.5f;
    // Whole pixels keep an unscaled stage crisp.
    ox = std::round(ox);
    oy = std::round(oy);

    RGBA bg = impl_->movie.background;
    if (!o.useMovieBackground)
        bg = RGBA{uint8_t(o.backgroundColor >> 16), uint8_t(o.backgroundColor >> 8), uint8_t(o.backgroundColor), 255};
    bg.a = 255;
    const uint32_t bgPixel = premultiply(bg);
    uint32_t borderPixel = bgPixel;
    if (o.borderColor >= 0)
        borderPixel = premultiply(RGBA{uint8_t(o.borderColor >> 16), uint8_t(o.borderColor >> 8), uint8_t(o.borderColor), 255});
    const int stridePx = s.strideBytes / 4;
    for (int y = 0; y < H; ++y) std::fill(s.pixels + size_t(y) * stridePx, s.pixels + size_t(y) * stridePx + W, borderPixel);

    Matrix toDevice{sx / 20.0f, 0, 0, sy / 20.0f, ox - sx * stage.xMin / 20.0f, oy - sy * stage.yMin / 20.0f};
    // The stage's background (the border colour around it), then the movie over the whole
    // surface: the player draws the whole window, so that what lies beyond the stage shows in the
    // margins that show-all and no-scale leave.
    if (borderPixel != bgPixel) {
        const int x0 = static_cast<int>(std::max(0.0f, std::round(ox)));
        const int y0 = static_cast<int>(std::max(0.0f, std::round(oy)));
        const int x1 = static_cast<int>(std::min(float(W), std::round(ox + sw * sx)));
        const int y1 = static_cast<int>(std::min(float(H), std::round(oy + sh * sy)));
        for (int y = y0; y < y1 && x0 < x1; ++y)
            std::fill(s.pixels + size_t(y) * stridePx + x0, s.pixels + size_t(y) * stridePx + x1, bgPixel);
    }
    const ClipBox clip{0, 0, W, H};
    RenderTarget target{s.pixels, W, H, stridePx};
    const bool aa = o.quality != Quality::Low;
    try {
        impl_->renderer.begin(target, clip, aa, aa, std::min(sx, sy), &impl_->movie);
        impl_->toDevice = toDevice;
        impl_->drawing = &impl_->movie;
        impl_->drawObject(*impl_->rootObject, toDevice, ColorTransform(), -1);
        // Levels above 0 over it, in their order.
        for (const auto& [n, level] : impl_->loader.levels()) impl_->drawObject(*level, toDevice, ColorTransform(), -1);
    } catch (const std::exception&) {
        // Out of memory while drawing: what was drawn stays.
    }
    return !impl_->interrupted();
}

}  // namespace swf

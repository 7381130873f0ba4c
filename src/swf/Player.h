// The built-in SWF engine's public interface: load a movie from bytes, drive its timeline and
// render the stage into a caller's 32-bit surface. No file system, window, clock or thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "HostFonts.h"
#include "Interrupt.h"

namespace swf {

// The control's ScaleMode values.
enum class ScaleMode { ShowAll = 0, NoBorder = 1, ExactFit = 2, NoScale = 3 };

// The control's AlignMode bits; 0 centres the stage.
enum AlignFlags { AlignLeft = 1, AlignRight = 2, AlignTop = 4, AlignBottom = 8 };

// Low draws without anti-aliasing or bitmap smoothing; the others anti-alias.
enum class Quality { Low, Medium, High, Best };

// A caller's pixels: premultiplied BGRA in memory, i.e. each uint32_t is 0xAARRGGBB.
struct Surface {
    uint32_t* pixels = nullptr;
    int width = 0, height = 0;
    int strideBytes = 0;
};

struct RenderOptions {
    ScaleMode scaleMode = ScaleMode::ShowAll;
    int alignMode = 0;
    Quality quality = Quality::High;
    bool useMovieBackground = true;
    uint32_t backgroundColor = 0xffffff;  // 0xRRGGBB, when useMovieBackground is false
    // The area outside the stage (the borders that show all and no scale leave): 0xRRGGBB, or
    // negative for the stage's own background. What the movie draws beyond the stage shows there,
    // over it.
    int32_t borderColor = -1;
};

// What a host's loader answers for a URL a movie asks for.
struct LoadedFile {
    enum Status { Loaded, NotFound, Refused } status = NotFound;
    std::string data;  // the bytes, when Loaded
};

// The rule the hosts share for files beside the movie: the relative path (folders joined by
// '/', "." and ".." taken out) that a URL names inside the movie's folder, or empty when it
// names nothing there. refused is set for addresses that are not files at all (a scheme such
// as http: or ftp:): the saver opens no network address. Absolute paths, drive letters, UNC
// paths, device names and a ".." that leaves the folder give an empty path (not found).
struct FileUrl {
    std::string path;
    bool refused = false;
};
FileUrl fileBesideMovie(const std::string& url);

// Where SharedObject.getLocal keeps what a movie stores between runs. One store serves one movie
// (the host gives each movie a store of its own). The engine names each object by a key: the
// object's path and name as the movie sees them ("/movie.swf/scores"), which may hold any
// character; a host that keeps the bytes in files names each by sharedObjectFileName(key).
// The engine reads the bytes it gets back as hostile input (changed, truncated or swapped on
// disk); it caps what it writes (kMaxSharedObjectBytes, kMaxSharedObjectMovieBytes).
class SharedObjectStore {
public:
    virtual ~SharedObjectStore() = default;
    // The bytes stored under key into bytes; false when nothing is stored there, it cannot be
    // read, or it holds more than limit bytes.
    virtual bool read(const std::string& key, size_t limit, std::string& bytes) = 0;
    // Stores bytes under key in place of what it held (all or nothing); false when they could
    // not be written.
    virtual bool write(const std::string& key, const std::string& bytes) = 0;
    // Forgets what key holds (nothing when it holds nothing).
    virtual void remove(const std::string& key) = 0;
    // Bytes stored under all the keys together (for the movie's cap).
    virtual uint64_t totalBytes() = 0;
};

// A key (or a movie's name) as one file name, the same on every host: letters, digits and '-'
// as they are, an upper-case letter as '_' and the letter, every other byte as '%' and two hex
// digits; a name that would pass 120 characters keeps its first 80 and, after a '~', a hash of
// the whole key. So no name holds a path separator, a '.', a device name or two keys that
// differ only in letter case. The hosts add ".sol" for an object's file.
std::string sharedObjectFileName(const std::string& key);

// What a movie's scripts get from the caller. The engine keeps no clock: the movie's own time
// advances by one frame interval at each advance(); the wall clock Date sees is startTime plus it.
struct ScriptOptions {
    bool enabled = true;
    // Each trace line; none: dropped.
    std::function<void(const std::string&)> trace;
    // getURL, loadMovie and FSCommand requests. The saver ignores them (and so does the default).
    std::function<void(const std::string& url, const std::string& target)> getURL;
    // Files the scripts ask for by URL (loadMovie, loadVariables, LoadVars, XML, MovieClipLoader).
    // The host decides what may be read (see fileBesideMovie); none: nothing is found and
    // network addresses are refused.
    std::function<LoadedFile(const std::string& url)> load;
    // The movie's own address as its scripts see it (_url of _level0); the hosts give the file's
    // name, which their loader finds beside the movie.
    std::string url;
    // The screen's size in pixels, as System.capabilities reports it; 0: the stage's.
    int screenWidth = 0, screenHeight = 0;
    double startTime = 1167652800000.0;  // ms since 1970 UTC (2007-01-01 12:00 UTC)
    int timezoneOffsetMinutes = 0;       // local time minus UTC
    uint64_t randomSeed = 1;
    uint64_t actionBudgetPerFrame = 0;   // 0: the engine's default
    uint64_t collectorWorkPerFrame = 0;  // the script collector's slice; 0: the engine's default
    // Set by the thread that drives the player (from any thread) to end the frame under way: its
    // scripts are stopped for good, as a script that runs too long, and its drawing is cut short.
    // The driver abandons a frame this way once it has run past its deadline
    // (kDefaultFrameDeadlineMs), and when it closes the player. None: no one interrupts.
    std::shared_ptr<Interrupt> interrupt;
    // Where SharedObject keeps its data between runs (see SharedObjectStore). None: the objects
    // live for the run only (flush succeeds, nothing outlives the player).
    std::shared_ptr<SharedObjectStore> sharedObjects;
};

class Player;

struct LoadResult {
    std::unique_ptr<Player> player;
    std::string error;  // set when player is null
};

class Player {
public:
    // Never throws; a movie that can't be used gives an error naming what is wrong.
    static LoadResult load(const uint8_t* data, size_t size);
    static LoadResult load(const uint8_t* data, size_t size, const ScriptOptions& scripts);
    // With the host's fonts for text in device fonts (none: such text is measured by built-in
    // widths and not drawn).
    static LoadResult load(const uint8_t* data, size_t size, const ScriptOptions& scripts,
                           std::shared_ptr<HostFonts> fonts);
    ~Player();

    float frameRate() const;
    int frameCount() const;
    int currentFrame() const;  // 0-based
    int stageWidth() const;    // pixels
    int stageHeight() const;
    uint32_t backgroundColor() const;  // 0xRRGGBB

    // One frame of the root and of every sprite, then the frame actions. False when the frame was
    // cut short by the interrupt (see ScriptOptions::interrupt): it is not to be shown.
    bool advance();
    bool gotoFrame(int frame);  // false when cut short by the interrupt, as advance()
    void play();
    void stop();
    bool isPlaying() const;
    // Why the movie's scripts were stopped (ran too long, too much memory); empty while they run.
    std::string scriptsStoppedReason() const;
    // Script actions run since the movie loaded (for benchmarks).
    uint64_t scriptActionsRun() const;
    // The script collector's slices since the movie loaded and the longest one (benchmarks).
    struct CollectorStats {
        uint64_t slices = 0;
        uint64_t worstSliceWork = 0;  // objects and references traced, objects swept
        double worstSliceSeconds = 0;  // wall time: includes whatever preempted the thread
    };
    CollectorStats collectorStats() const;

    // Draws the stage into the surface. False when the interrupt cut the drawing short: the surface
    // then holds part of a frame, which the caller does not show.
    bool render(const Surface& surface, const RenderOptions& options);

    // Sound, mixed at kSoundRate Hz, stereo, 16-bit. While sound is on (the default) the movie's
    // sound tags start sounds, decoded only as mixAudio asks for them; turning it off stops every
    // sound and passes the tags over, so that a muted movie decodes nothing.
    static constexpr int kSoundRate = 44100;
    void setSoundEnabled(bool enabled);
    bool soundEnabled() const;
    // The next `frames` sample frames (left, right) into out.
    void mixAudio(int16_t* out, size_t frames);
    // While the root timeline plays a stream sound: the frames to advance now to keep pace with
    // it, where `unheard` counts the sample frames mixed but not yet played by the device. -1
    // without such a stream: the caller keeps the frame rate.
    int soundFramesDue(size_t unheard) const;

    // What the engine passed over in the movie, each kind once: ActionScript 3, tags and actions
    // it does not play, loads refused or not found, device fonts not found, limits reached, sound
    // it could not play. One line each.
    std::vector<std::string> notes() const;
    // The movie is made for ActionScript 3, which the engine does not run, and its own frames
    // place nothing: it has nothing to show here.
    bool emptyWithoutActionScript3() const;

    // The display list as it stands, one object a line, children indented beneath their parent:
    // depth, kind, name, where it sits and what hides it (for looking into a movie's faults).
    std::string describeDisplay() const;

    struct Impl;

private:
    Player();
    std::unique_ptr<Impl> impl_;
};

}  // namespace swf

// Every cap the engine puts on a movie, in one place. A movie that reaches one of them is
// handled in a defined way (the rest of a table skipped, a tag ignored, its scripts stopped while
// the timeline goes on); it never exhausts the machine or hangs the saver.
#pragma once
#include <cstddef>
#include <cstdint>

namespace swf {

// ---- Loading: anything sized from a file
constexpr size_t kMaxMovieBytes = 256u << 20;     // decompressed movie body
// LZMA decoder state; mostly its dictionary, which a movie's properties may claim up to 4 GB.
constexpr uint64_t kMaxLzmaDecoderMemory = 320u << 20;
constexpr size_t kMaxInflateRatio = 1100;         // zlib's best is a little over 1000:1
constexpr size_t kMaxTags = 4u << 20;             // tags of the movie and its sprites
constexpr size_t kMaxBitmapPixels = 16u << 20;    // one decoded bitmap
constexpr size_t kMaxMoviePixels = 64u << 20;     // all decoded bitmaps of a movie
// All decoded bitmaps of one player: its own movie's and those of every movie it loaded that is
// still alive (levels and clips). A movie loaded past it is decoded no further than the room
// left and, if a bitmap did not fit, not loaded: its target stays as it was (a
// MovieClipLoader hears onLoadError).
constexpr size_t kMaxPlayerPixels = 64u << 20;
// Bitmap pixels decoded for the movies loaded into levels and clips, per tick on average. A
// load's decoding (bitmaps kept or, when the movie does not fit, thrown away) is paid from a credit
// that grows by this much each tick, to at most this much; a load that comes due while the credit
// is spent (one large movie may overdraw it) waits for a later tick, and so do the loads asked for
// before it. A movie that keeps loading large movies so decodes no faster than this.
constexpr size_t kLoadPixelsPerTick = 4u << 20;
constexpr size_t kMaxRecordsPerShape = 1u << 20;  // shape records of one shape
constexpr size_t kMaxRecordsPerMovie = 4u << 20;  // shape records of all shapes, fonts, morphs
constexpr size_t kMaxGlyphs = 65535;              // glyphs of one font
constexpr int kMaxNesting = 32;                   // sprites within sprites, masks, buttons
constexpr size_t kMaxFrames = 1u << 20;           // frames of all timelines
constexpr size_t kMaxControlTags = 1u << 20;      // placements, removals and actions of all timelines
constexpr int kMaxBodyNesting = 64;               // script functions defined within functions
constexpr size_t kMaxClipActions = 256;           // onClipEvent handlers of one placement
constexpr size_t kMaxExports = 65536;             // ExportAssets names of a movie (one per character id at most)
constexpr size_t kMaxButtonActions = 256;         // condition records of one button
// One file a movie loads by URL (another movie, variables, XML); hosts read no more than this.
constexpr size_t kMaxLoadedFileBytes = 64u << 20;
// Movies and variables loaded into levels and clips waiting for their answer; more requests
// are dropped.
constexpr size_t kMaxPendingMovieLoads = 256;
// Levels (_level0 ...) that may hold a movie at once, and the highest level number.
constexpr size_t kMaxLevels = 64;
constexpr int kMaxLevelNumber = 65535;
// Loaded movies alive at once (in levels and clips), and the bytes their bodies may hold in
// all (as their headers give them); a load past either leaves its target as it was.
constexpr size_t kMaxLoadedMovies = 256;
constexpr uint64_t kMaxLoadedMovieBytes = 512u << 20;

// ---- Playing
// Sprites placing sprites can multiply: one tick creates at most this many objects.
constexpr size_t kMaxNewObjectsPerTick = 20000;
// Gotos back and forth replay frames, and a tick visits every live clip: one tick processes at
// most this many frames, tags and clips; the rest wait for the next tick.
constexpr size_t kMaxFrameWorkPerTick = 2000000;
// Display objects alive in one player at once (all levels and clips: placed by timelines,
// attachMovie, duplicateMovieClip, createEmptyMovieClip, createTextField). Past it a placement
// is not made, as one of a missing character (scripts get undefined), and the movie goes on.
// Live objects nest at most kMaxNesting deep (a sprite placing itself, directly or through
// others): deeper sprites are placed without a timeline of their own.
constexpr size_t kMaxLiveObjects = 65536;
// Action blocks one tick queues (frame scripts that keep sending gotos).
constexpr size_t kMaxQueuedPerTick = 10000;
// A duplicate's construct handlers run inside the script that made it, and may duplicate
// again: past this nesting they wait in the queue instead of growing the native stack.
constexpr int kMaxNestedConstructs = 8;

// ---- Drawing
constexpr size_t kMaxGlyphsPerText = 4096;  // glyphs of one static text drawn
constexpr int kMaxCurveSteps = 256;         // line segments of one flattened curve
constexpr size_t kMaxMasks = 16;            // masks in effect at once
// Objects drawn apart for a blend mode or filters: layers open at once, and the pixels one may
// hold (rows of the surface's width), and all open layers together; past any of them the object
// is drawn without its effects.
constexpr size_t kMaxLayers = 16;
constexpr size_t kMaxLayerPixels = 16u << 20;
constexpr size_t kMaxOpenLayerPixels = 40u << 20;
// Filters of one object that are drawn, and the widest blur (stage pixels, per pass).
constexpr size_t kMaxFiltersDrawn = 16;
// Work all filters of one frame may do: each pixel a filter reads or writes once per step,
// every tap of a convolution (matrixX x matrixY per pixel; a movie's tags may give 255 x 255,
// scripts 15 x 15), each pass and direction of a blur (see filterWork). A filter past it is left
// out of that frame (the object is drawn without it), so that a movie of many large blurs or one
// huge kernel stays a movie, not a hang.
constexpr uint64_t kMaxFilterWorkPerFrame = 256u << 20;
constexpr float kMaxFilterBlur = 255;
// Drawing work of one frame: each pixel a fill, stroke, mask or layer covers, and each segment
// given to the rasterizer with the rows and columns it crosses (curves flattened, strokes counted
// as their outlines, the drawing API's recorded commands replayed among them). Once it is spent
// the rest of the frame's shapes are left out (the frame is still shown, the movie goes on, and
// the next frame starts afresh); a frame at the budget takes well under a second at 1920x1080.
// The busiest real movies use about a third of it. On a surface of more pixels than 1920x1080
// the budget grows in proportion (kDrawingBudgetSurface), as their pixels cost more to cover.
constexpr uint64_t kMaxDrawingWorkPerFrame = 64u << 20;
constexpr uint64_t kDrawingBudgetSurface = 1920 * 1080;
// Scripted drawing (moveTo, lineTo, beginFill ...): commands one clip records, and all the
// clips of a movie together; calls past either are ignored until clear() gives room again.
constexpr size_t kMaxDrawingCommandsPerClip = 1u << 18;
constexpr size_t kMaxDrawingCommandsPerMovie = 2u << 20;

// ---- Sound
// Decoded sound, so that a few compressed bytes can't claim unbounded memory: samples of one
// decoded event sound (10 minutes of stereo; the rest is not played), and of all the event sounds
// a movie keeps decoded (96 MB; a sound that no longer fits is not played).
constexpr size_t kMaxSoundSamples = 44100u * 2 * 600;
constexpr size_t kMaxMovieSoundSamples = 48u << 20;
// Event sounds playing at once; the oldest gives way to a new one.
constexpr size_t kMaxEventVoices = 32;
// Timelines with a stream sound playing at once (more are silent), and the stream frames
// decoded to fill one chunk of output.
constexpr size_t kMaxStreams = 64;
constexpr int kMaxBlocksPerFill = 64;

// ---- Text fields
// Characters of one field's text (a script may assign megabytes; layout is linear in it).
constexpr size_t kMaxFieldChars = 1u << 20;
// Open elements of htmlText at once; deeper tags are left out, their text kept.
constexpr size_t kMaxHtmlNesting = 256;
// Tab stops of one format (a TextFormat given an array-like with a huge length).
constexpr size_t kMaxTabStops = 1024;
// Lines one field lays out; the rest of a longer text is neither measured nor drawn.
constexpr size_t kMaxFieldLines = 100000;
// Glyphs of one field drawn in one frame.
constexpr size_t kMaxFieldGlyphsDrawn = 20000;
// Font size and letter spacing (pixels) layout honours, and margins, indents and leading:
// larger values are taken as these, so that a line's measures stay finite numbers.
constexpr double kMaxFontPixels = 4096;
constexpr double kMaxMarginPixels = 1 << 20;
// Rules of one style sheet text and declarations of one rule (each rule holds a copy of its
// declarations per selector); a text with more is refused as unreadable.
constexpr size_t kMaxCssRules = 4096;
constexpr size_t kMaxCssDeclarations = 256;
// Bytes the rules of one style sheet text may hold (a block shared by many selectors is
// copied for each).
constexpr size_t kMaxCssBytes = 16u << 20;

// ---- Device fonts (the host's TrueType fonts)
// Bytes of one font the host gives; a larger one is not used.
constexpr size_t kMaxFontFileBytes = 48u << 20;
// Tables of one font's directory (the format allows 65535; real fonts have about 20).
constexpr size_t kMaxFontTables = 512;
// Points of one glyph, its components' included; a glyph with more is not drawn.
constexpr size_t kMaxGlyphPoints = 1u << 16;
// Components one composite glyph may draw, counted through its nested composites (which may
// refer to each other in a loop), and how deep composites may nest.
constexpr size_t kMaxGlyphComponents = 1024;
constexpr int kMaxGlyphNesting = 8;
// Distinct faces (name and style) one player asks the host for (further names fall back as a
// face the host lacks does), and glyph outlines it keeps per face (others are made again each
// time they are drawn).
constexpr size_t kMaxDeviceFaces = 32;
constexpr size_t kMaxCachedGlyphs = 8192;
// Edges of the glyph outlines all device faces of one player keep, counted as each is made (a
// glyph may have kMaxGlyphPoints points): outlines past it are made again each time they are
// drawn, and text still shows. (Embedded fonts' glyphs are counted with the movie's shape
// records, kMaxRecordsPerMovie, when the movie is read.)
constexpr size_t kMaxCachedGlyphEdges = 2u << 20;

// ---- Scripts
// Fires of one timer within one tick (an interval of 1 ms in a slow movie).
constexpr int kMaxFiresPerTimer = 1000;

// Script actions one frame may run (all blocks, events, timers and calls together) before the
// movie's scripts are stopped: a script that runs too long is aborted. A setting of the engine.
constexpr uint64_t kDefaultActionBudgetPerFrame = 20'000'000;
// Nested calls of script functions (the player's own limit).
constexpr int kMaxCallDepth = 256;
// Links of a prototype chain a lookup follows; a longer chain ends the running block, as a
// too deep recursion does (and a chain made into a loop ends there too). The end of a chain
// counts as a link: a lookup that misses on a chain of more than this many objects ends it.
constexpr int kMaxPrototypeDepth = 256;
// Nesting of everything that runs on the engine's native stack, counted together in one counter
// across calls: script calls, native code calling back into scripts (sort comparators, getters,
// watches, toString), with bodies, try bodies and frames run by Call. Past it the movie's
// scripts stop, as past 256 levels of recursion (the timeline goes on); the visible limits
// above and below (256 calls, 16 withs a block, 256 tries) are checked first.
constexpr int kMaxEngineNesting = 1024;
// Native stack the engine's thread must have for the deepest nesting kMaxEngineNesting allows.
// Measured (ScriptCostTest.NestingFitsTheEngineStack, x86-64): a script call takes 2.1 KB in the
// release build (21 KB with the address sanitizer) but script calls stop at 256; a call with a
// with or try body around it 1.25 KB a level (12.9 KB sanitized), native callbacks 0.3 KB
// (1.1 KB). The deepest nesting allowed so takes at most 1.2 MB released and 12.6 MB sanitized;
// 16 MB leaves more than twice that in the release build and room in the sanitized one. The
// engine's thread is made with this much; the tests play the deepest movies on such a thread.
constexpr size_t kEngineStackBytes = 16u << 20;
// Values on one block's stack.
constexpr size_t kMaxStackValues = 1u << 20;
// Script objects alive at once (and made within one frame); a movie above it has its scripts
// stopped. The bytes its objects hold (strings counted where referenced) are capped likewise.
constexpr size_t kMaxScriptObjects = 300'000;
constexpr size_t kMaxScriptBytes = 512u << 20;
// Work other than actions is charged to the same budget by what it does: one action for each
// this many bytes or characters a string operation reads or makes (searches, splits, length,
// case changes, concatenation, comparisons, escaping, parsing), and for each this many elements
// a native loop visits (sort, join, reverse, splice, concat, slice, XML), a pushed value, an
// argument passed, a timer's argument. A frame that spends the budget stops the scripts as a
// long loop does.
constexpr size_t kStringBytesPerAction = 64;
constexpr size_t kValuesPerAction = 1;
// Bytes of strings and of objects' members made since a collection began that start the next
// one between frames (as kCollectAfterObjects does by count). Live bytes (what the last
// collection kept, plus everything made since) past kMaxScriptBytes stop the scripts at once
// ("the movie took too much memory"); past half of it between frames, the collection under way
// runs to its end first. What is made counts until a collection tells it was garbage, so one
// frame that makes more than kMaxScriptBytes of strings stops even if it keeps none of them.
constexpr size_t kCollectAfterBytes = 64u << 20;
// Bytes of one string (concatenation, repetition, joins); a result that would be longer stops
// the scripts before it is made (a join checks before each piece it appends).
constexpr size_t kMaxStringBytes = 64u << 20;
// Elements an array may be given at once (new Array(n), length = n) ...
constexpr uint32_t kMaxArrayLength = 1u << 24;
// A collection begins between frames once this many objects were made since the last one (or
// half the live count, if more): its cost stays proportional to the allocation it answers.
constexpr size_t kCollectAfterObjects = 20000;
// Work the collector does between two frames (an object traced or swept is a unit, and so is
// each reference traced): a collection spreads over frames instead of pausing one. A setting of
// the engine. A movie whose garbage passes half of kMaxScriptObjects is collected at once.
constexpr uint64_t kDefaultCollectorWorkPerFrame = 60'000;
// Actions of one decoded block, and bytes of action data a movie may decode in all.
constexpr size_t kMaxActionsPerBlock = 1u << 20;
constexpr size_t kMaxActionRecordsPerMovie = 8u << 20;
// Entries of one constant pool (16-bit by the format) and registers of a function.
constexpr size_t kMaxRegisters = 256;
// Frames with..end may nest; try blocks nest within a call.
constexpr int kMaxWithDepth = 16;
// Try blocks open at once, in all the running blocks and calls together (each runs its body on
// the native stack); a block ends at a deeper one, as at a prototype chain too long.
constexpr int kMaxTryDepth = 256;
// Timers (setInterval/setTimeout) alive at once. Each fire costs an action, one more for each
// of its arguments (they are copied for the call), and a share of the timers it was chosen among.
constexpr size_t kMaxTimers = 10000;
// Trace lines one frame may write (a runaway loop of trace calls).
constexpr size_t kMaxTraceLinesPerFrame = 100000;

// ---- The built-in objects
// Elements one array method handles (sort, join, splice, concat ...): beyond it the method
// works on the first this many only. Each element visited also costs an action of the frame's
// budget, so a sparse array with a huge length stops the scripts instead of hanging them.
constexpr uint32_t kMaxArrayWork = 1u << 20;
// Nesting of arrays joined inside arrays (an array that holds itself prints once).
constexpr int kMaxJoinDepth = 64;
// XML documents (XML.parseXML, new XML(text)): elements open at once, and nodes and
// attributes one parse makes. Deeper or larger documents end with status -7 (the player's
// "out of memory"). Tree walks are iterative, so the caps bound memory, not the native stack.
constexpr int kMaxXmlDepth = 256;
constexpr size_t kMaxXmlNodes = 65536;
// Loads of scripts (XML.load, LoadVars.load, loadSound, MovieClipLoader.loadClip) waiting for
// their answer: a movie that asks for more at once sees the extra ones fail.
constexpr size_t kMaxPendingLoads = 256;
// Bytes of a loaded text that scripts take in (variables, XML, LoadVars; parsed into objects
// and strings): a longer answer counts as a failed load. A loaded file itself may be up to
// kMaxLoadedFileBytes (a movie, a sound).
constexpr size_t kMaxLoadedTextBytes = 16u << 20;
// Clips whose sound volume and transform a Sound object set (kept beside the clip).
constexpr size_t kMaxSoundTargets = 4096;
// Status events (onStatus of a stream, a connection) queued for the next frame at most; more
// are dropped, so a movie calling play() in a loop cannot grow the queue.
constexpr size_t kMaxPendingStatusEvents = 256;

// ---- Shared objects (SharedObject.getLocal, flush)
// Bytes of one object's stored form, and of everything one movie's store holds: a flush that
// would pass either answers false and keeps the data in memory only (the player's own default
// allowance is 100 KB a site; a movie here gets that for each object and ten times it in all).
// A stored file larger than one object may be is not read: the object starts empty.
constexpr size_t kMaxSharedObjectBytes = 100u << 10;
constexpr uint64_t kMaxSharedObjectMovieBytes = 1u << 20;
// Shared objects one run may open (distinct names); getLocal gives null past it.
constexpr size_t kMaxSharedObjects = 256;
// Bytes of an object's key (its path and name): a longer name gives null.
constexpr size_t kMaxSharedObjectKeyBytes = 1024;
// Objects and arrays nested within each other in a stored form. Writing data nested deeper
// fails (flush answers false); a stored file nested deeper reads as empty.
constexpr int kMaxSharedObjectNesting = 64;

// Lines a player keeps of what it passed over in a movie (Player::notes), each kind once.
constexpr size_t kMaxNotes = 64;

// ---- Driving a player (the host's side)
// The movie file a host reads for a player, from a disk or the network (compressed, perhaps:
// its body may unfold to kMaxMovieBytes); a larger one is not played.
constexpr size_t kMaxMovieFileBytes = 64u << 20;
// A frame (advance and render together) that has not finished this long after it began is
// abandoned: the driver sets the player's interrupt, the frame's scripts are stopped for good as
// a script that runs too long, its picture is not shown (the last finished one stays), and its
// frame number is not reported, so that a movie whose frames never finish looks stalled to the
// saver's watchdog. A setting of the engine's driver.
constexpr int kDefaultFrameDeadlineMs = 1500;

}  // namespace swf

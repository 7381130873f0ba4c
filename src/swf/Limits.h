// Every cap the engine puts on a movie's scripts, in one place. A movie that reaches one of
// them is stopped in a defined way (its scripts disabled, the timeline going on); it never
// exhausts the machine or hangs the saver.
#pragma once
#include <cstddef>
#include <cstdint>

namespace swf {

// Script actions one frame may run (all blocks, events, timers and calls together) before the
// movie's scripts are stopped: a script that runs too long is aborted. A setting of the engine.
constexpr uint64_t kDefaultActionBudgetPerFrame = 20'000'000;
// Nested calls of script functions (the player's own limit).
constexpr int kMaxCallDepth = 256;
// Links of a prototype chain a lookup follows; a longer chain ends the running block, as a
// too deep recursion does (and a chain made into a loop ends there too).
constexpr int kMaxPrototypeDepth = 256;
// Native code calling back into scripts (sort comparators, getters, watches) counts as calls too;
// this bounds the C++ stack under every mix of the two.
constexpr int kMaxNativeDepth = 64 * 1024;
// Values on one block's stack.
constexpr size_t kMaxStackValues = 1u << 20;
// Script objects alive at once (and made within one frame); a movie above it has its scripts
// stopped. The bytes its objects hold (strings counted where referenced) are capped likewise.
constexpr size_t kMaxScriptObjects = 300'000;
constexpr size_t kMaxScriptBytes = 512u << 20;
// Building strings costs actions too: one for each this many bytes made.
constexpr size_t kStringBytesPerAction = 64;
// Bytes of one string (concatenation, repetition, joins); longer results stop the scripts.
constexpr size_t kMaxStringBytes = 64u << 20;
// Elements an array may be given at once (new Array(n), length = n) ...
constexpr uint32_t kMaxArrayLength = 1u << 24;
// A collection runs between frames once this many objects were made since the last one (or
// half the live count, if more): its cost stays proportional to the allocation it answers.
constexpr size_t kCollectAfterObjects = 20000;
// Actions of one decoded block, and bytes of action data a movie may decode in all.
constexpr size_t kMaxActionsPerBlock = 1u << 20;
constexpr size_t kMaxActionRecordsPerMovie = 8u << 20;
// Entries of one constant pool (16-bit by the format) and registers of a function.
constexpr size_t kMaxRegisters = 256;
// Frames with..end may nest; try blocks nest within a call.
constexpr int kMaxWithDepth = 16;
// Timers (setInterval/setTimeout) alive at once.
constexpr size_t kMaxTimers = 10000;
// Trace lines one frame may write (a runaway loop of trace calls).
constexpr size_t kMaxTraceLinesPerFrame = 100000;

}  // namespace swf

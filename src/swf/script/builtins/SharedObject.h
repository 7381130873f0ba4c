// SharedObject's state for one run: the objects getLocal handed out (the same object for the
// same name and path, for the whole run) and the host's store their data is kept in between
// runs. The host owns it (Host::sharedObjects) and flushes every object at the end of the run;
// a host that gives none leaves the machine a registry of its own that nothing outlives.
//
// The stored form of an object's data (what the store holds under the object's key):
//
//     "FSSO"        4 bytes
//     0x01          the form's version: the values below are AMF0
//     u16 n, key    n bytes: the key the form was written under (another key's form reads as empty)
//     pairs         until the end: u16 n, n bytes of name (UTF-8), one AMF0 value
//
// Integers are big-endian. The values are AMF0 as published: numbers (0x00), booleans (0x01),
// strings (0x02, and 0x0C past 65535 bytes), plain objects (0x03, ended by 0x00 0x00 0x09), null
// (0x05), undefined (0x06), references to an object already written, counted from 0 in the
// order objects and arrays began, the data object itself first (0x07), arrays with members besides their elements (0x08),
// arrays of elements only (0x0A, holes as undefined), dates (0x0B, milliseconds and a zone of
// 0) and XML documents as their text (0x0F). Functions and movie clips are left out (as
// elements of an array: undefined), and so are members with getters. Reading also takes typed
// objects (0x10) as plain objects and the unsupported marker (0x0D) as undefined; anything
// else, a count or length past the bytes there are, or nesting deeper than
// kMaxSharedObjectNesting makes the whole form unreadable.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "script/Object.h"

namespace swf {
class SharedObjectStore;
}

namespace swf::script {

class Machine;

class SharedObjects {
public:
    // store may be null: objects then live for the run only. movieUrl is the movie's address
    // as its scripts see it (the default path of its objects).
    explicit SharedObjects(SharedObjectStore* store = nullptr, std::string movieUrl = "")
        : store_(store), movieUrl_(std::move(movieUrl)) {}

    SharedObjectStore* store() const { return store_; }
    const std::string& movieUrl() const { return movieUrl_; }
    // The object opened under key this run, or null.
    Object* find(const std::string& key) const;
    void add(const std::string& key, Object* object) { objects_.emplace_back(key, object); }
    size_t count() const { return objects_.size(); }
    const std::vector<std::pair<std::string, Object*>>& objects() const { return objects_; }
    void trace(Tracer& t) const {
        for (const auto& entry : objects_) t.mark(entry.second);
    }

private:
    SharedObjectStore* store_;
    std::string movieUrl_;
    std::vector<std::pair<std::string, Object*>> objects_;
};

namespace builtins {

// Writes the data of every object opened this run whose data changed since it was read or
// last written (the end of a run: the player's destruction, the movie unloaded). Runs no
// script and charges nothing: it works on a machine whose scripts were stopped too.
void flushSharedObjects(Machine& m, SharedObjects& objects);

// The stored form of an object's data under key (see above); false when the data cannot be
// written (nested too deep, or larger than kMaxSharedObjectBytes). charge: the work is charged
// to the frame's budget (a script's flush or getSize).
bool encodeSharedObject(Machine& m, const std::string& key, Object* data, bool charge, std::string& out);
// Fills data (an empty object) from a stored form; false, and data left empty, when the bytes
// are not a readable form of that key.
bool decodeSharedObject(Machine& m, const std::string& key, const std::string& bytes, Object* data);

}  // namespace builtins

}  // namespace swf::script

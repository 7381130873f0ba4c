// How a GetVariable/SetVariable name splits into a target path and a variable, and how a target
// path reads as steps from clip to clip. Pure string rules: the interpreter walks the steps.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace swf::script {

// The variable is what follows the name's last colon or (from SWF 5) its last dot, the path what
// comes before ("a/b:x", "a.b.x", "/a:b.x" is "/a:b" and "x"); the dots of a ".." never split.
// A name with neither but with a slash is a path alone ("a/b", var empty). False: a plain name.
bool splitVariablePath(const std::string& name, int version, std::string& path, std::string& var);

struct PathStep {
    enum Kind {
        Root,     // a leading "/": the root of the current clip's movie
        Parent,   // ".." as the first step
        Name,     // a child, a level, a variable holding an object, ...
        Invalid,  // the path leads nowhere
    };
    Kind kind;
    std::string name;
};

// The steps of a target path. Colons and slashes separate names everywhere; dots separate them
// only until the path's first slash (after it a dot is part of a name, "/a.b" is one child). A
// leading colon and empty names between slashes are skipped ("a/", ":a"); a leading dot, or ".."
// after a name, leads nowhere. Paths of more than maxSteps names lead nowhere too.
std::vector<PathStep> targetPathSteps(const std::string& path, size_t maxSteps = 1024);

}  // namespace swf::script

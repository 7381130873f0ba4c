#include "script/TargetPath.h"

namespace swf::script {

namespace {

// The dot at i belongs to a ".." (a parent step), not a separator.
bool inDoubleDot(const std::string& s, size_t i) {
    return (i + 1 < s.size() && s[i + 1] == '.') || (i > 0 && s[i - 1] == '.');
}

}  // namespace

bool splitVariablePath(const std::string& name, int version, std::string& path, std::string& var) {
    size_t at = name.rfind(':');
    if (version >= 5) {
        for (size_t i = name.size(); i-- > 0 && (at == std::string::npos || i > at);) {
            if (name[i] == '.' && !inDoubleDot(name, i)) {
                at = i;
                break;
            }
        }
    }
    if (at != std::string::npos) {
        path = name.substr(0, at);
        var = name.substr(at + 1);
        return true;
    }
    if (name.find('/') != std::string::npos) {
        path = name;
        var.clear();
        return true;
    }
    return false;
}

std::vector<PathStep> targetPathSteps(const std::string& path, size_t maxSteps) {
    std::vector<PathStep> steps;
    auto invalid = [&steps] {
        steps.push_back({PathStep::Invalid, {}});
        return steps;
    };
    size_t i = 0;
    bool slashes = false;  // a slash was seen: dots are part of names from here on
    if (!path.empty() && path[0] == '/') {
        steps.push_back({PathStep::Root, {}});
        slashes = true;
        i = 1;
    } else if (!path.empty() && path[0] == ':') {
        i = 1;
    }
    size_t names = 0;
    while (i < path.size()) {
        size_t j = path.find_first_of(slashes ? "/:" : "/.:", i);
        if (j == std::string::npos) j = path.size();
        std::string part = path.substr(i, j - i);
        if (part.empty() && j < path.size() && path[j] == '.') {
            // ".." outside slash paths ("..:x", "../a"); any other empty name before a dot.
            if (j + 1 < path.size() && path[j + 1] == '.') {
                part = "..";
                ++j;
            } else {
                return invalid();
            }
        }
        if (j < path.size() && path[j] == '/') slashes = true;
        i = j + 1;
        if (part.empty()) continue;
        if (++names > maxSteps) return invalid();
        if (part == "..") {
            // Only where a path begins ("../a", "/.."): after a name ("a/..") it leads nowhere.
            bool firstName = steps.empty() || (steps.size() == 1 && steps[0].kind == PathStep::Root);
            if (!firstName) return invalid();
            steps.push_back({PathStep::Parent, {}});
        } else {
            steps.push_back({PathStep::Name, std::move(part)});
        }
    }
    return steps;
}

}  // namespace swf::script

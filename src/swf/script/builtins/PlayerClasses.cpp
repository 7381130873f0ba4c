// The player's own classes beyond the language's: one installer for the families in
// Geom.cpp, Filters.cpp, Input.cpp, Media.cpp, Connections.cpp and ButtonClass.cpp.
#include "script/builtins/ClassHelpers.h"

namespace swf::script::builtins {

void installGeom(Machine& m);
void installFilters(Machine& m);
void installInput(Machine& m);
void installMedia(Machine& m);
void installConnections(Machine& m);
void installButton(Machine& m);

void installPlayerClasses(Machine& m) {
    installGeom(m);
    installFilters(m);
    installInput(m);
    installMedia(m);
    installConnections(m);
    installButton(m);
}

}  // namespace swf::script::builtins

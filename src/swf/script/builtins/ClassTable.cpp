/*
 * Defines a built-in class's members from a table of rows, first to last. Each row goes to the
 * definition call that matches its kind, and that call reads only the fields its kind uses (a
 * constant its value, an accessor its setter).
 */
#include "script/builtins/ClassTable.h"

#include "script/builtins/ClassHelpers.h"

namespace swf::script::builtins {

void defineMembers(Machine& m, Object* owner, const Member* members, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const Member& row = members[i];
        switch (row.kind) {
            case Member::Kind::Method:
                owner->defineNative(m, row.name, row.fn, row.flags);
                break;
            case Member::Kind::Accessor:
                defineNativeAccessor(m, owner, row.name, row.fn, row.setter, row.flags);
                break;
            case Member::Kind::Constant:
                owner->define(row.name, row.value, row.flags);
                break;
            case Member::Kind::ScriptedMethod:
                defineScriptedMethod(m, owner, row.name, row.fn, row.flags);
                break;
            case Member::Kind::ScriptLike:
                // The function object is made here, once per row, and stored as a plain data
                // property under the row's flags.
                owner->define(row.name, Value(newScriptLike(m, row.fn)), row.flags);
                break;
        }
    }
}

}  // namespace swf::script::builtins

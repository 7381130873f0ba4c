// Small movies made to attack the script machine's budgets and caps, each named after the fault
// it once caused; the regression files in tests/fuzz/regressions are written from these
// (swf_hostile_script_movies) and ScriptCostTest plays them.
#pragma once
#include <string>
#include <vector>

#include "SwfWriter.h"

namespace swftest {

struct HostileMovie {
    std::string file;     // its name in tests/fuzz/regressions
    std::string outcome;  // goes-on, scripts-stop or refused (tests/fuzz/regressions/outcomes.txt)
    std::string fault;    // what it did before the engine was changed
    Bytes bytes;
};

std::vector<HostileMovie> hostileScriptMovies();

}  // namespace swftest

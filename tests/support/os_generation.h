// Runs the library's OS code on a machine of the same generation: the
// replacement driver answers only the identifiers of the machine's
// generation, so a test that switches gVar.nOSCode between 2000/XP and
// Vista numbers switches the machine with it.
#pragma once
#include "api/gvar.h"
#include "machine.h"

namespace kvtest {

inline void runOnOsCode(sim::Machine &machine, LONG osCode) {
    gVar.nOSCode = osCode;
    const bool vista = osCode > 30;
    if (vista && machine.os.major < 6) machine.setWindows(6, 1, 7601);
    if (!vista && machine.os.major >= 6) machine.setWindows(5, 1, 2600);
}

}  // namespace kvtest

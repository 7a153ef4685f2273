#include "wlan_ihv.h"

#include "modules.h"

namespace sim {

void exportIhvFunctions(Module &module) {
    module.exportFunction("WlanIhvControl", &WlanIhvControl);
    module.exportFunction("WlanSetSecuritySettings", &WlanSetSecuritySettings);
    module.exportFunction("WlanReasonCodeToString", &WlanReasonCodeToString);
}

}  // namespace sim

#include "wlan_hosted.h"

#include "modules.h"

namespace sim {

void exportHostedNetworkFunctions(Module &module) {
    module.exportFunction("WlanHostedNetworkStartUsing", &WlanHostedNetworkStartUsing);
    module.exportFunction("WlanHostedNetworkStopUsing", &WlanHostedNetworkStopUsing);
    module.exportFunction("WlanHostedNetworkForceStop", &WlanHostedNetworkForceStop);
    module.exportFunction("WlanHostedNetworkQueryProperty", &WlanHostedNetworkQueryProperty);
    module.exportFunction("WlanHostedNetworkSetProperty", &WlanHostedNetworkSetProperty);
    module.exportFunction("WlanHostedNetworkQueryStatus", &WlanHostedNetworkQueryStatus);
    module.exportFunction("WlanHostedNetworkSetSecondaryKey", &WlanHostedNetworkSetSecondaryKey);
}

}  // namespace sim

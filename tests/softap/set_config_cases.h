// The request sequence that applying configurations sends,
// by OS code: shared by the tests of the access-point object and of the export.
//
// The sequence is one table of steps with the 2000/XP and the Vista
// identifier as the driver receives them (0 when the step is not sent on
// that generation); a configuration is the common head plus its own tail.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "driver/replacement_driver.h"
#include "tests/softap/set_config_records.h"

namespace kvtest::setconfig {

struct Step {
    const char *name;
    DWORD xp;     // OS code 30 or less
    DWORD vista;  // above 30; 0: not sent
    DWORD length;
    bool set;
    bool compared = false;  // a set sent only when the driver's value differs
};

// The head every configuration sends on an adapter with 802.11n, a driver
// in its default state and a record that differs from it in every compared
// setting.
inline const std::vector<Step> kHead = {
    // On Vista the A-band test asks the WLAN service, not the driver.
    {"network types (A-band test)", 0x0D010203, 0, 20, false},
    {"SET_PHY_MODE", 0x0DF1010C, 0xFF8C0002, 4, true},
    {"configuration query", 0x0D010211, 0xFF0C003B, 32, false},
    {"configuration set", 0x0D810211, 0xFF8C003B, 32, true, true},
    {"SET_HT_PHYMODE", 0x0DF1013B, 0xFF8C0028, 12, true},
    {"country-region query", 0x0D710107, 0xFF0C0003, 4, false},
    {"SET_COUNTRY_REGION", 0x0DF10107, 0xFF8C0003, 4, true},
    {"configuration query again", 0x0D010211, 0xFF0C003B, 32, false},
    {"SET_TX_POWER_LEVEL_1", 0x0DF10118, 0xFF8C0007, 4, true},
    {"SET_DESIRED_RATES", 0x0D810210, 0xFF8C0045, 8, true},
    {"preamble query", 0x0D710101, 0x0D710101, 4, false},
    {"preamble set", 0x0DF10101, 0xFFF10101, 4, true, true},
    {"RTS query", 0x0D01020A, 0xFF0C003C, 4, false},
    {"RTS set", 0x0D81020A, 0xFF81031F, 4, true, true},
    {"fragmentation query", 0x0D010209, 0xFF0C003D, 4, false},
    {"fragmentation set", 0x0D810209, 0xFF810322, 4, true, true},
    {"AP options query", 0x0D71010F, 0xFF0C0040, 32, false},
    {"SET_AP_CONFIG", 0x0DF1010F, 0xFF8C0040, 32, true, true},
    {"SET_AUTHENTICATION_MODE", 0x0D810118, 0xFF8C0035, 4, true},
    {"SET_ENCRYPTION_STATUS", 0x0D81011B, 0xFF8C0036, 4, true},
};
inline const Step kAddWepKey5 = {"ADD_KEY WEP 5 bytes", 0x0D81011D, 0xFF8C0038, 44, true};
inline const Step kAddWepKey13 = {"ADD_KEY WEP 13 bytes", 0x0D81011D, 0xFF8C0038, 52, true};
inline const Step kRemoveKey = {"REMOVE_KEY", 0x0D81011E, 0xFF8C0039, 16, true};
inline const Step kAddPsk = {"ADD_KEY WPA-PSK", 0x0D81011D, 0xFF8C0038, 71, true};
inline const Step kRadiusQuery = {"RADIUS query", 0x0D710113, 0xFF0C003A, 72, false};
inline const Step kRadiusSet = {"RADIUS set", 0x0DF10113, 0xFF8C003A, 72, true, true};
inline const Step kRekeyQuery = {"WPA_REKEY query", 0x0D710114, 0xFF0C0041, 8, false};
inline const Step kRekeySet = {"SET_WPA_REKEY", 0x0DF10114, 0xFF8C0041, 8, true, true};
inline const Step kSsid = {"OID_802_11_SSID", 0x0D810102, 0, 36, true};

inline std::vector<Step> sequence(const std::vector<Step> &tail) {
    std::vector<Step> steps = kHead;
    steps.insert(steps.end(), tail.begin(), tail.end());
    steps.push_back(kSsid);
    return steps;
}

// The requests match the steps for the OS code, one for one, in order.
inline ::testing::AssertionResult SameRequests(const std::vector<sim::driver::Request> &requests,
                                               const std::vector<Step> &steps, LONG os) {
    std::vector<Step> expected;
    for (const Step &s : steps)
        if ((os > 30 ? s.vista : s.xp) != 0) expected.push_back(s);
    std::ostringstream why;
    bool same = requests.size() == expected.size();
    if (!same) why << requests.size() << " requests, " << expected.size() << " expected\n";
    for (size_t i = 0; i < std::max(requests.size(), expected.size()); ++i) {
        std::ostringstream line;
        line << "#" << i << " ";
        if (i < expected.size()) {
            const Step &s = expected[i];
            DWORD oid = os > 30 ? s.vista : s.xp;
            line << s.name << " 0x" << std::hex << oid << std::dec << "/" << s.length << (s.set ? " set" : " query");
            if (i < requests.size()) {
                const auto &r = requests[i];
                if (r.oid != oid || r.outLength != s.length || r.set != s.set) {
                    same = false;
                    line << "  got 0x" << std::hex << r.oid << std::dec << "/" << r.outLength
                         << (r.set ? " set" : " query");
                }
            }
        } else {
            line << "unexpected 0x" << std::hex << requests[i].oid << std::dec << "/" << requests[i].outLength;
        }
        why << line.str() << "\n";
    }
    if (same) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "request sequence differs:\n" << why.str();
}

struct Scenario {
    const char *name;
    pApConfigData (*config)();
    std::vector<Step> tail;
};

inline std::vector<Scenario> scenarios() {
    return {
        {"open", openConfig, {}},
        {"WEP", wepConfig, {kAddWepKey5, kAddWepKey13, kRemoveKey, kRemoveKey}},
        {"WPA2-PSK", wpa2PskConfig, {kAddPsk, kRekeyQuery, kRekeySet}},
        {"WPA with RADIUS", [] { return wpaRadiusConfig(); }, {kRadiusQuery, kRadiusSet, kRekeyQuery, kRekeySet}},
    };
}

}  // namespace kvtest::setconfig

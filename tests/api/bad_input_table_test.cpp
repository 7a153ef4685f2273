// Bad input through the exports, as a table: null pointers, lengths and
// values of 0, negative and oversized, and records whose text fields carry
// no terminator, on both generations. Every row runs in a child process of
// its own with the access point brought up, so that a crash (or a sanitizer
// report) fails that row and the suite goes on.
//
// A null pointer that an export needs gets the export's failure value and a
// log line naming the export, on XP and Windows 7 alike, and nothing is asked
// of the driver beyond the guards' probes.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "api/exports.h"
#include "api/exports_ap.h"
#include "api/exports_config.h"
#include "api/exports_conversions.h"
#include "api/exports_country.h"
#include "api/exports_defaults.h"
#include "api/exports_dhcp.h"
#include "api/exports_firewall.h"
#include "api/exports_profiles.h"
#include "api/exports_security.h"
#include "api/exports_settings.h"
#include "api/exports_status.h"
#include "api/exports_store.h"
#include "child_rig.h"
#include "platform/compat.h"
#include "softap/wlan_status.h"
#include "tests/softap/set_config_records.h"

using kvtest::Generation;
using kvtest::KorvaneLibrary;
using kvtest::Rig;

namespace {

// What a row's call answers: an export's result, or kNothing for the exports
// without one. kAnyResult: the row asks only that the call returns.
constexpr LONG kNothing = 0x7FFF0000;
constexpr LONG kAnyResult = 0x7FFF0001;

struct Row {
    std::string name;
    std::function<LONG(Rig &)> call;
    LONG expected = kAnyResult;
    // A fragment the debug output must hold afterwards ("" for none).
    std::string log;
    // Nothing but the guards' probes may reach the driver.
    bool driverUntouched = false;
};

// A null pointer an export needs.
Row nullRow(const char *exportName, std::function<LONG(Rig &)> call, LONG failure) {
    return {std::string(exportName) + " with a null pointer", std::move(call), failure,
            std::string(exportName) + ": a required pointer argument is null", true};
}

#define EXP(name) KV_EXPORT(*r.lib, name)

// Runs every row on both generations, each in its own child.
void runRows(const std::vector<Row> &rows) {
    for (Generation g : {Generation::Xp, Generation::Seven}) {
        for (const Row &row : rows) {
            SCOPED_TRACE(std::string(kvtest::nameOf(g)) + ": " + row.name);
            auto outcome = kvtest::runInChild([&]() -> std::string {
                Rig r(g);
                if (std::string fault = r.bringUp(); !fault.empty()) return "bring-up: " + fault;
                LONG got = row.call(r);
                if (row.expected != kAnyResult && got != row.expected)
                    return "returned " + std::to_string(got) + ", expected " + std::to_string(row.expected);
                if (!row.log.empty() && !r.machine.debug.contains(row.log)) return "no log line '" + row.log + "'";
                if (row.driverUntouched && r.requestsBeyondProbes() != 0)
                    return std::to_string(r.requestsBeyondProbes()) + " driver requests were sent";
                return {};
            });
            EXPECT_TRUE(kvtest::ranCleanly(outcome));
        }
    }
}

// Caller memory for outputs: big enough for any record an export fills.
struct Out {
    BYTE bytes[4096];
    Out() { std::memset(bytes, 0xEE, sizeof bytes); }
    template <class T> T *as() { return reinterpret_cast<T *>(bytes); }
};

// A record whose every byte is 'A': no text field has a terminator.
template <class T> T unterminated() {
    T t;
    std::memset(&t, 'A', sizeof t);
    return t;
}

TEST(BadInput, NullOutputPointersOfTheGuardedExports) {
    const DWORD oidCurrentAddress = 0x01010102;
    std::vector<Row> rows = {
        nullRow("KOVA_GetMacAddrs", [](Rig &r) { return EXP(KOVA_GetMacAddrs)(nullptr); }, -99),
        nullRow("KOVA_GetNetConfig", [](Rig &r) {
            AdapterRecord a = r.record();
            return EXP(KOVA_GetNetConfig)(&a, nullptr);
        }, -99),
        nullRow("KOVA_GetNetConfig", [](Rig &r) {
            Out o;
            return EXP(KOVA_GetNetConfig)(nullptr, o.as<NetInfo>());
        }, -99),
        nullRow("KOVA_ReadExtAPConfig", [](Rig &r) { return EXP(KOVA_ReadExtAPConfig)(nullptr); }, -5),
        nullRow("KOVA_CheckAllowBW40ForBand", [](Rig &r) { return EXP(KOVA_CheckAllowBW40ForBand)(nullptr); }, 0),
        nullRow("KOVA_GetAPDefault", [](Rig &r) { return EXP(KOVA_GetAPDefault)(nullptr); }, -5),
        nullRow("KOVA_QueryMacTableNOT_11N", [](Rig &r) { return EXP(KOVA_QueryMacTableNOT_11N)(nullptr); }, 0),
        nullRow("KOVA_QueryMacTable", [](Rig &r) { return EXP(KOVA_QueryMacTable)(nullptr); }, 0),
        nullRow("KOVA_QuerySTAConfig", [](Rig &r) { return EXP(KOVA_QuerySTAConfig)(nullptr); }, 0),
        nullRow("KOVA_Query80211CONFIGURATION", [](Rig &r) { return EXP(KOVA_Query80211CONFIGURATION)(nullptr); }, 0),
        nullRow("KOVA_QuerySignalStrength", [](Rig &r) { return EXP(KOVA_QuerySignalStrength)(nullptr); }, 0),
        nullRow("KOVA_QueryEventTable", [](Rig &r) { return EXP(KOVA_QueryEventTable)(nullptr); }, 0),
        nullRow("KOVA_QueryAIRONETIP", [](Rig &r) { return EXP(KOVA_QueryAIRONETIP)(nullptr); }, 0),
        nullRow("KOVA_QueryHWReg", [](Rig &r) { return EXP(KOVA_QueryHWReg)(nullptr); }, 0),
        nullRow("KOVA_SetHWReg", [](Rig &r) { return EXP(KOVA_SetHWReg)(nullptr); }, 0),
        nullRow("KOVA_QueryRxAgcVgcTuning", [](Rig &r) { return EXP(KOVA_QueryRxAgcVgcTuning)(nullptr); }, 0),
        nullRow("KOVA_SetRxAgcVgcTuning", [](Rig &r) { return EXP(KOVA_SetRxAgcVgcTuning)(nullptr); }, 0),
        nullRow("KOVA_QueryBACap", [](Rig &r) { return EXP(KOVA_QueryBACap)(nullptr); }, 0),
        nullRow("KOVA_QueryBATable", [](Rig &r) { return EXP(KOVA_QueryBATable)(nullptr); }, 0),
        nullRow("KOVA_QuerySWRadioState", [](Rig &r) {
            LONG hw = 0;
            return EXP(KOVA_QuerySWRadioState)(nullptr, &hw);
        }, 0),
        nullRow("KOVA_QuerySWRadioState", [](Rig &r) {
            LONG sw = 0;
            return EXP(KOVA_QuerySWRadioState)(&sw, nullptr);
        }, 0),
        nullRow("KOVA_QuerySWRadioState", [](Rig &r) { return EXP(KOVA_QuerySWRadioState)(nullptr, nullptr); }, 0),
        nullRow("KOVA_GetCurrentDeviceModel", [](Rig &r) { return EXP(KOVA_GetCurrentDeviceModel)(nullptr); }, 0),
        nullRow("KOVA_GetEEPROMVer", [](Rig &r) { return EXP(KOVA_GetEEPROMVer)(nullptr); }, 0),
        nullRow("KOVA_GetFirmwareVer", [](Rig &r) { return EXP(KOVA_GetFirmwareVer)(nullptr); }, 0),
        nullRow("KOVA_GetSideBandParaFromE2PROM_BG",
                [](Rig &r) { return EXP(KOVA_GetSideBandParaFromE2PROM_BG)(nullptr); }, 0),
        nullRow("KOVA_QueryInitialState", [](Rig &r) { return EXP(KOVA_QueryInitialState)(nullptr); }, 0),
        nullRow("KOVA_QueryAntennaNumber", [](Rig &r) { return EXP(KOVA_QueryAntennaNumber)(nullptr); }, 0),
        nullRow("KOVA_QueryApWLANStatus", [](Rig &r) { return EXP(KOVA_QueryApWLANStatus)(nullptr); }, 0),
        nullRow("KOVA_ReadConfigData", [](Rig &r) { return EXP(KOVA_ReadConfigData)(nullptr); }, 0),
        nullRow("KOVA_QueryAuthMode", [](Rig &r) { return EXP(KOVA_QueryAuthMode)(nullptr); }, 0),
        nullRow("KOVA_ReadAuthMode", [](Rig &r) { return EXP(KOVA_ReadAuthMode)(nullptr); }, 0),
        nullRow("KOVA_QueryCountryRegion", [](Rig &r) {
            LONG a = 0, bg = 0;
            return EXP(KOVA_QueryCountryRegion)(nullptr, &a, &bg);
        }, 0),
        nullRow("KOVA_QueryCountryRegion", [](Rig &r) {
            DWORD region = 0;
            LONG bg = 0;
            return EXP(KOVA_QueryCountryRegion)(&region, nullptr, &bg);
        }, 0),
        nullRow("KOVA_QueryCountryRegion", [](Rig &r) {
            DWORD region = 0;
            LONG a = 0;
            return EXP(KOVA_QueryCountryRegion)(&region, &a, nullptr);
        }, 0),
        nullRow("KOVA_ReadAccessPolicy", [](Rig &r) { return EXP(KOVA_ReadAccessPolicy)(nullptr); }, 0),
        nullRow("KOVA_ReadAccessList", [](Rig &r) { return EXP(KOVA_ReadAccessList)(nullptr); }, 0),
        nullRow("KOVA_ReadBACap", [](Rig &r) { return EXP(KOVA_ReadBACap)(nullptr); }, 0),
        // The exports without a result do nothing.
        nullRow("KOVA_Set80211ACL", [](Rig &r) {
            EXP(KOVA_Set80211ACL)(nullptr);
            return kNothing;
        }, kNothing),
        nullRow("KOVA_QueryHTStatus", [](Rig &r) {
            EXP(KOVA_QueryHTStatus)(nullptr);
            return kNothing;
        }, kNothing),
        nullRow("KOVA_SetConfigData", [](Rig &r) {
            Out o;
            EXP(KOVA_SetConfigData)(nullptr, o.as<ApOidRecords>());
            return kNothing;
        }, kNothing),
        nullRow("KOVA_SetConfigData", [](Rig &r) {
            pApConfigData c = kvtest::setconfig::wpa2PskConfig();
            EXP(KOVA_SetConfigData)(&c, nullptr);
            return kNothing;
        }, kNothing),
        nullRow("KOVA_GetCountryChannel", [](Rig &r) {
            Out a, b;
            LONG n24 = 0, n5 = 0;
            EXP(KOVA_GetCountryChannel)(nullptr, b.bytes, &n24, &n5, 1, 7);
            EXP(KOVA_GetCountryChannel)(a.bytes, nullptr, &n24, &n5, 1, 7);
            EXP(KOVA_GetCountryChannel)(a.bytes, b.bytes, nullptr, &n5, 1, 7);
            EXP(KOVA_GetCountryChannel)(a.bytes, b.bytes, &n24, nullptr, 1, 7);
            return kNothing;
        }, kNothing),
        nullRow("KOVA_SetAuthSecuKey", [](Rig &r) {
            EXP(KOVA_SetAuthSecuKey)(nullptr, "IEEE", 4);
            return kNothing;
        }, kNothing),
        nullRow("KOVA_SetVistaWindowsProfile", [](Rig &r) {
            EXP(KOVA_SetVistaWindowsProfile)(nullptr, 4);
            return kNothing;
        }, kNothing),
        nullRow("KOVA_ConvertMACStrToByte", [](Rig &r) {
            EXP(KOVA_ConvertMACStrToByte)("021A2B3C4D5E", nullptr);
            return kNothing;
        }, kNothing),
        // An optional count: the query still runs.
        {"KOVA_OIDQueryInfo without a count",
         [&](Rig &r) {
             Out o;
             return EXP(KOVA_OIDQueryInfo)(oidCurrentAddress, o.bytes, 6, nullptr);
         },
         1},
        // A buffer the caller says is there but is not: the control call
        // refuses it.
        {"KOVA_OIDQueryInfo with a null buffer of 6 bytes",
         [&](Rig &r) {
             DWORD returned = 0;
             return EXP(KOVA_OIDQueryInfo)(oidCurrentAddress, nullptr, 6, &returned);
         },
         0},
        {"KOVA_OIDSetInfo with a null buffer of 4 bytes",
         [](Rig &r) { return EXP(KOVA_OIDSetInfo)(0x0D710126, nullptr, 4); }, 0},
    };
    runRows(rows);
}

TEST(BadInput, NullPointersOfTheUnguardedExports) {
    std::vector<Row> rows = {
        nullRow("KOVA_StrToIPData", [](Rig &r) { return EXP(KOVA_StrToIPData)("192.168.1.1", nullptr); }, -1),
        nullRow("KOVA_IPDataToStr", [](Rig &r) {
            char text[16];
            return EXP(KOVA_IPDataToStr)(nullptr, text);
        }, 0),
        nullRow("KOVA_IPDataToStr", [](Rig &r) {
            BYTE address[4] = {192, 168, 1, 1};
            return EXP(KOVA_IPDataToStr)(address, nullptr);
        }, 0),
        nullRow("KOVA_QuGetRegValue", [](Rig &r) { return EXP(KOVA_QuGetRegValue)(nullptr); }, 0),
        {"KOVA_StrToIPData with no text", [](Rig &r) {
             BYTE address[4];
             return EXP(KOVA_StrToIPData)(nullptr, address);
         }, -1},
        {"KOVA_GetAvailableAdapters with no list", [](Rig &r) { return EXP(KOVA_GetAvailableAdapters)(nullptr, 4); },
         0, "no adapter list"},
        nullRow("KOVA_IsDeviceExist", [](Rig &r) { return EXP(KOVA_IsDeviceExist)(nullptr); }, 0),
        nullRow("KOVA_GetDriverPath", [](Rig &r) {
            char out[256];
            return EXP(KOVA_GetDriverPath)(nullptr, out);
        }, -99),
        {"KOVA_GetDriverPath with no output", [](Rig &r) {
             AdapterRecord a = r.record();
             return EXP(KOVA_GetDriverPath)(&a, nullptr);
         }, -8},
        nullRow("KOVA_IsFileExist", [](Rig &r) { return EXP(KOVA_IsFileExist)(nullptr); }, 0),
        {"KOVA_ReadRegValue with no key, name or buffers",
         [](Rig &r) { return EXP(KOVA_ReadRegValue)(HKEY_LOCAL_MACHINE, nullptr, nullptr, nullptr, nullptr, nullptr); }},
        {"KOVA_WriteRegValue with no data of 4 bytes",
         [](Rig &r) {
             return EXP(KOVA_WriteRegValue)(HKEY_CURRENT_USER, "Software\\Quenta", "v", nullptr, REG_DWORD, 4);
         }},
        {"KOVA_SetFirewall with no path", [](Rig &r) { return EXP(KOVA_SetFirewall)(nullptr, KV_W("Velmar")); }},
        {"KOVA_SetFirewall with no name",
         [](Rig &r) { return EXP(KOVA_SetFirewall)("C:\\Program Files\\Quenta\\Velmar.exe", nullptr); }},
        {"KOVA_Initial with no tag", [](Rig &r) { return EXP(KOVA_Initial)(nullptr, nullptr); }, -1},
        {"KOVA_AdapterSelect with no record", [](Rig &r) { return EXP(KOVA_AdapterSelect)(nullptr, 0, 0); }, -9},
    };
    runRows(rows);
}

TEST(BadInput, LengthsAndValuesOutOfRange) {
    std::vector<Row> rows;
    for (LONG length : std::vector<LONG>{0, -1, INT_MIN, 33, 4096, INT_MAX}) {
        std::string n = std::to_string(length);
        rows.push_back({"KOVA_SetVistaWindowsProfile with length " + n, [length](Rig &r) {
                            char ssid[33] = "KorvaneTest";
                            EXP(KOVA_SetVistaWindowsProfile)(ssid, length);
                            return kNothing;
                        }, kNothing});
        rows.push_back({"KOVA_SetAuthSecuKey WPA2-PSK with SSID length " + n, [length](Rig &r) {
                            pApConfigData c = kvtest::setconfig::wpa2PskConfig();
                            char ssid[33] = "IEEE";
                            EXP(KOVA_SetAuthSecuKey)(&c.dataDlgAuthSecu, ssid, length);
                            return kNothing;
                        }, kNothing});
        rows.push_back({"KOVA_WriteAccessList of length " + n, [length](Rig &r) {
                            // A list as long as the largest stored one, so that
                            // only a length beyond it could read past.
                            std::vector<char> list(1024, 0);
                            std::memcpy(list.data(), "00-11-22-33-44-55", 17);
                            return EXP(KOVA_WriteAccessList)(list.data(), length);
                        }, length >= 0 && length <= 1024 ? kAnyResult : 0});
        rows.push_back({"KOVA_GetCountryChannel for regions " + n, [length](Rig &r) {
                            Out a, b;
                            LONG n24 = 0, n5 = 0;
                            EXP(KOVA_GetCountryChannel)(a.bytes, b.bytes, &n24, &n5, length, length);
                            return kNothing;
                        }, kNothing});
        rows.push_back({"KOVA_GetAvailableAdapters with room for " + n, [length](Rig &r) {
                            // Room for one record whatever the capacity says, when
                            // the capacity is at most one.
                            std::vector<BYTE> list(sizeof(LONG) + sizeof(AdapterRecord), 0xEE);
                            LONG room = length > 1 ? 1 : length;
                            return EXP(KOVA_GetAvailableAdapters)(reinterpret_cast<AdapterList *>(list.data()), room);
                        }});
        rows.push_back({"value " + n + " through the setters", [length](Rig &r) {
                            EXP(KOVA_SetOPMode)(length);
                            EXP(KOVA_WriteAccessPolicy)(length);
                            EXP(KOVA_WriteBACap)(static_cast<DWORD>(length));
                            EXP(KOVA_FrequencyToChannel)(static_cast<DWORD>(length));
                            EXP(KOVA_ChannelToFrequency)(static_cast<DWORD>(length));
                            EXP(KOVA_ConvertRssiToSignalQuality)(length);
                            return kNothing;
                        }, kNothing});
        rows.push_back({"KOVA_OIDQueryInfo of " + n + " bytes into 4096", [length](Rig &r) {
                            Out o;
                            DWORD returned = 0;
                            DWORD bytes = static_cast<DWORD>(length) > sizeof o.bytes ? sizeof o.bytes
                                                                                      : static_cast<DWORD>(length);
                            return EXP(KOVA_OIDQueryInfo)(0x01010102, o.bytes, bytes, &returned);
                        }});
    }
    runRows(rows);
}

TEST(BadInput, RecordsWithoutTerminatorsAndCodesOutOfRange) {
    std::vector<Row> rows = {
        {"KOVA_AdapterSelect with every text unterminated",
         [](Rig &r) {
             auto a = unterminated<AdapterRecord>();
             return EXP(KOVA_AdapterSelect)(&a, 0, 0);
         },
         -9},
        {"KOVA_AdapterSelect with the texts after the device path unterminated",
         [](Rig &r) {
             AdapterRecord good = r.record();
             auto a = unterminated<AdapterRecord>();
             std::memcpy(a.szDevicePath, good.szDevicePath, sizeof a.szDevicePath);
             std::memcpy(a.szDriverInstance, good.szDriverInstance, sizeof a.szDriverInstance);
             LONG rc = EXP(KOVA_AdapterSelect)(&a, 0, 0);
             // The copy it keeps must serve the next driver request.
             BYTE mac[6];
             return rc == 1 ? EXP(KOVA_GetMacAddrs)(mac) : rc;
         },
         1},
        {"KOVA_IsDeviceExist, KOVA_GetDriverPath and KOVA_GetNetConfig with unterminated records",
         [](Rig &r) {
             auto a = unterminated<AdapterRecord>();
             Out o;
             EXP(KOVA_IsDeviceExist)(&a);
             EXP(KOVA_GetDriverPath)(&a, reinterpret_cast<LPSTR>(o.bytes));
             EXP(KOVA_GetNetConfig)(&a, o.as<NetInfo>());
             return kNothing;
         },
         kNothing},
        {"KOVA_SetConfigData with an unterminated record",
         [](Rig &r) {
             auto c = unterminated<pApConfigData>();
             Out o;
             EXP(KOVA_SetConfigData)(&c, o.as<ApOidRecords>());
             return kNothing;
         },
         kNothing},
        {"KOVA_WriteandSetConfigData with an unterminated record",
         [](Rig &r) {
             auto c = unterminated<pApConfigData>();
             auto records = unterminated<ApOidRecords>();
             EXP(KOVA_WriteandSetConfigData)(c, records);
             return kNothing;
         },
         kNothing},
        {"KOVA_SetAuthSecuKey with an unterminated record and SSID",
         [](Rig &r) {
             auto s = unterminated<dataDlgAuthSecu>();
             char ssid[32];
             std::memset(ssid, 'A', sizeof ssid);
             EXP(KOVA_SetAuthSecuKey)(&s, ssid, sizeof ssid);
             return kNothing;
         },
         kNothing},
        {"KOVA_HostedNetworkSetup and KOVA_WriteExtAPConfig with unterminated records",
         [](Rig &r) {
             auto e = unterminated<ExtAPConfigData>();
             EXP(KOVA_HostedNetworkSetup)(e);
             EXP(KOVA_WriteExtAPConfig)(e);
             return kNothing;
         },
         kNothing},
        {"records of all-ones values",
         [](Rig &r) {
             ImmeBARecord ba;
             BACapRecord cap;
             QN_HARDWARE_REGISTER reg;
             std::memset(&ba, 0xFF, sizeof ba);
             std::memset(&cap, 0xFF, sizeof cap);
             std::memset(&reg, 0xFF, sizeof reg);
             EXP(KOVA_SetIMMEBA)(ba);
             EXP(KOVA_SetBACap)(cap);
             EXP(KOVA_SetHWReg)(&reg);
             EXP(KOVA_QueryHWReg)(&reg);
             ExtAPConfigData e;
             std::memset(&e, 0xFF, sizeof e);
             EXP(KOVA_HostedNetworkSetup)(e);
             EXP(KOVA_WriteExtAPConfig)(e);
             return kNothing;
         },
         kNothing},
        {"KOVA_Set80211ACL with an unterminated list",
         [](Rig &r) {
             std::vector<BYTE> list(264, 0xFF);
             EXP(KOVA_Set80211ACL)(list.data());
             return kNothing;
         },
         kNothing},
        {"codes out of range in the configuration",
         [](Rig &r) {
             for (LONG code : std::vector<LONG>{-1, 99, INT_MAX, INT_MIN}) {
                 pApConfigData c = kvtest::setconfig::wpa2PskConfig();
                 c.wirelessMode = code;
                 c.lFreq = code;
                 c.nTXPower = code;
                 c.nTXRate = code;
                 c.nCountryRegion_11BG = code;
                 c.nCountryRegion_11A = code;
                 c.nIdleTime = code;
                 c.SSID.SsidLength = static_cast<ULONG>(code);
                 auto &s = c.dataDlgAuthSecu;
                 s.enumAuthenMode = code;
                 s.enumEncryStatus = code;
                 s.nPSKKeyLen = code;
                 s.nKeyIndex = code;
                 s.nKey1Type = code;
                 Out o;
                 EXP(KOVA_SetConfigData)(&c, o.as<ApOidRecords>());
                 EXP(KOVA_WriteandSetConfigData)(c, *o.as<ApOidRecords>());
             }
             return kNothing;
         },
         kNothing},
        {"long texts",
         [](Rig &r) {
             std::string longText(5000, 'A');
             BYTE address[4];
             BYTE mac[6];
             char lan[4096];
             EXP(KOVA_IsFileExist)(longText.c_str());
             EXP(KOVA_StrToIPData)(longText.c_str(), address);
             EXP(KOVA_StrToIPData)("999.999.999.999", address);
             EXP(KOVA_ConvertMACStrToByte)(longText.c_str(), mac);
             EXP(KOVA_Initial)(longText.c_str(), nullptr);
             EXP(KOVA_QuGetRegValue)(lan);
             DWORD type = 0, size = 4;
             DWORD data = 0;
             EXP(KOVA_ReadRegValue)(HKEY_LOCAL_MACHINE, longText.c_str(), longText.c_str(), &type,
                                    reinterpret_cast<LPBYTE>(&data), &size);
             EXP(KOVA_WriteRegValue)(HKEY_CURRENT_USER, longText.c_str(), longText.c_str(),
                                     reinterpret_cast<const BYTE *>(longText.c_str()), REG_SZ,
                                     static_cast<DWORD>(longText.size()));
             std::u16string longName(3000, u'A');
             EXP(KOVA_SetFirewall)("C:\\Program Files\\Quenta\\Velmar.exe", reinterpret_cast<LPCWSTR>(longName.c_str()));
             return kNothing;
         },
         kNothing},
    };
    runRows(rows);
}

}  // namespace

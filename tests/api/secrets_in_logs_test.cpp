// No secret in the debug output: every flow of the exports that handles a
// WEP key, a WPA passphrase, a RADIUS secret or a hosted-network key runs at
// the highest DebugMode, with password scrambling on and off, on Windows XP
// and on Windows 7, and every line written is searched for each secret in
// each form it takes on the way (the characters, their hexadecimal text in
// either case).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ap_fixture.h"
#include "secrets_in_output.h"
#include "tests/softap/set_config_cases.h"
#include "wlan_service.h"

using kvtest::AccessPointTest;
using kvtest::call;
using namespace kvtest::setconfig;

namespace {

const char kWepHex[] = "0A1B2C3D4E";           // a type-0 (hexadecimal) key
const char kWepChars[] = "wepk5";               // a type-1 (characters) key
const char kWepChars13[] = "wepthirteen13";     // 104 bits
const char kPassphrase[] = "correct horse battery";
const char kRadius[] = "radius-shared-9";
const char kHostedKey[] = "hosted network key";

const std::vector<std::string> kSecrets = {kWepHex, kWepChars, kWepChars13, kPassphrase, kRadius, kHostedKey};

// A record that carries every secret at once: WEP keys of both forms, the
// passphrase and the RADIUS secret.
pApConfigData secretConfig(LONG auth, LONG encryption) {
    pApConfigData c = wpa2PskConfig();
    setSsid(c, "Cafe");
    auto &s = c.dataDlgAuthSecu;
    s.enumAuthenMode = auth;
    s.enumEncryStatus = encryption;
    std::memset(s.chPSKKey, 0, sizeof s.chPSKKey);
    std::strcpy(s.chPSKKey, kPassphrase);
    s.nPSKKeyLen = static_cast<LONG>(std::strlen(kPassphrase));
    std::strcpy(s.chRadiusKey, kRadius);
    s.dwRadiusIP = 0x0100000A;
    s.nRadiusPort = 1812;
    s.nKeyIndex = 1;
    s.nKey1Type = 0;
    std::strcpy(s.chWEPKey1, kWepHex);
    s.nKey2Type = 1;
    std::strcpy(s.chWEPKey2, kWepChars);
    s.nKey3Type = 1;
    std::strcpy(s.chWEPKey3, kWepChars13);
    return c;
}

std::string section(const std::string &name, const std::string &value) {
    return "[" + name + "]\r\nRegName=" + name + "\r\nRegType=REG_SZ\r\nRegValue=" + value + "\r\n";
}

// Every flow of the access point's configuration that a secret passes.
void runConfigurationFlows(kvtest::KorvaneLibrary &lib, const std::string &driverKey) {
    const struct {
        LONG auth, encryption;
    } modes[] = {{1, 0}, {7, 6}, {3, 4}, {8, 8}, {9, 8}};
    for (const auto &mode : modes) {
        pApConfigData c = secretConfig(mode.auth, mode.encryption);
        ApOidRecords block{};
        call<void(pApConfigData *, ApOidRecords *)>(lib, "KOVA_SetConfigData", &c, &block);
        call<void(const dataDlgAuthSecu *, LPCSTR, LONG)>(lib, "KOVA_SetAuthSecuKey", &c.dataDlgAuthSecu, "Cafe", 4);
        call<void(pApConfigData, ApOidRecords)>(lib, "KOVA_WriteandSetConfigData", c, block);
        pApConfigData back{};
        call<LONG(pApConfigData *)>(lib, "KOVA_ReadConfigData", &back);
    }
    pApConfigData defaults{};
    call<LONG(pApConfigData *)>(lib, "KOVA_GetAPDefault", &defaults);
    call<LONG()>(lib, "KOVA_InitAPSettings");
    call<void()>(lib, "KOVA_RestoreStationSetting");
    // The registry exports with a password value.
    const std::string psk = kPassphrase;
    call<LONG(HKEY, LPCSTR, LPCSTR, const BYTE *, DWORD, DWORD)>(
        lib, "KOVA_WriteRegValue", HKEY_LOCAL_MACHINE, driverKey.substr(5).c_str(), "WPAPSK",
        reinterpret_cast<const BYTE *>(psk.data()), REG_SZ, static_cast<DWORD>(psk.size()));
    char read[256] = {};
    DWORD type = 0, length = sizeof read;
    call<LONG(HKEY, LPCSTR, LPCSTR, LPDWORD, LPBYTE, LPDWORD)>(lib, "KOVA_ReadRegValue", HKEY_LOCAL_MACHINE,
                                                               driverKey.substr(5).c_str(), "WPAPSK", &type,
                                                               reinterpret_cast<BYTE *>(read), &length);
}

std::string defaultsFile() {
    return section("SSID", "Cafe") + section("WPAPSK", kPassphrase) + section("RadiusKey", kRadius) +
           section("WEPKey1Type", "0") + section("WEPKey1", kWepHex) + section("WEPKey2Type", "1") +
           section("WEPKey2", kWepChars) + section("WEPKey3Type", "1") + section("WEPKey3", kWepChars13);
}

class SecretsInLogs : public AccessPointTest {
protected:
    SecretsInLogs() { machine.registry.setDword(adapter.classKey(), "CountryWirelessMode", 0x00001110); }
    // Runs the flows at the highest DebugMode with scrambling on, then off,
    // each time from a fresh load without ApDefault, and searches the lines.
    void underEachSetting(const std::function<void()> &moreFlows) {
        for (const char *settings : {"DebugMode=9\r\n", "DebugMode=9\r\nEncryptedPassword=0\r\n"}) {
            SCOPED_TRACE(settings);
            if (lib && lib->loaded()) deInitial();
            lib.reset();
            machine.registry.removeKey(driverKey() + "\\ApDefault");
            kvtest::writeSettings(machine, settings);
            machine.files.write(machine.programDirectory() + "APDefault.ini", defaultsFile());
            bringUp();
            machine.debug.clear();
            runConfigurationFlows(*lib, driverKey());
            moreFlows();
            ASSERT_GT(machine.debug.lines().size(), 100u) << "the flows ran and wrote their lines";
            EXPECT_EQ(kvtest::linesShowing(machine, kSecrets), std::vector<std::string>{});
        }
    }
};

TEST_F(SecretsInLogs, OnXpNoLineShowsASecret) {
    underEachSetting([] {});
}

TEST_F(SecretsInLogs, OnWindows7NoLineShowsASecret) {
    machine.setWindows(6, 1, 7601);
    machine.files.write(machine.programDirectory() + "HWID.ini", "[QN1300]\r\nDeviceID_1=PCI\\VEN_1814&DEV_0781\r\n");
    sim::installWlanService(machine);
    underEachSetting([&] {
        // The hosted network's key, stored, read back and set up.
        ExtAPConfigData hosted{};
        hosted.dwSSIDLength = 3;
        std::memcpy(hosted.SSID, "Lab", 3);
        hosted.nChannel = 6;
        std::memcpy(hosted.Key, kHostedKey, std::strlen(kHostedKey));
        hosted.dwKeyLength = static_cast<DWORD>(std::strlen(kHostedKey));
        hosted.dwMaxNumOfClient = 5;
        call<LONG(ExtAPConfigData)>(*lib, "KOVA_WriteExtAPConfig", hosted);
        ExtAPConfigData back{};
        call<LONG(ExtAPConfigData *)>(*lib, "KOVA_ReadExtAPConfig", &back);
        call<LONG(ExtAPConfigData)>(*lib, "KOVA_HostedNetworkSetup", hosted);
        // The Windows profile of the access point carries its key.
        call<void(LPCSTR, LONG)>(*lib, "KOVA_SetVistaWindowsProfile", "Cafe", 4);
    });
}

}  // namespace

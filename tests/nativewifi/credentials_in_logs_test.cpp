// No credential of a profile in the debug output: records carrying a
// passphrase, WEP keys of both forms and 802.1X user names and passwords
// are connected with (profile document, EAP configuration and user
// credentials) and saved, read, exported and imported through the profile
// store, at the highest DebugMode with password scrambling on and off, and
// every line written is searched for each credential.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "nativewifi/profile_data.h"
#include "nativewifi/profile_mgr.h"
#include "nativewifi/wlan_connect.h"
#include "secrets_in_output.h"
#include "tests/nativewifi/native_wifi_fixture.h"

namespace {

const char kPassphrase[] = "correct horse battery";
const char kWepChars[] = "wepk5";
const char kWepHex[] = "0A1B2C3D4E";
const char kUser[] = "jo.user";
const char kPassword[] = "Secret-Pw-77";

ProfileData record(const char *name, LONG auth, LONG cipher, LONG use8021x, LONG method, LONG tunnel) {
    ProfileData p{};
    std::strcpy(p.ProfileName, name);
    p.SSIDLength = static_cast<ULONG>(std::strlen(name));
    std::memcpy(p.SSID, name, p.SSIDLength);
    p.NetworkType = 1;
    p.AuthMode = auth;
    p.CipherMode = cipher;
    p.Use8021X = use8021x;
    p.AuthenProtocol = method;
    p.TunnelProtocol = tunnel;
    p.WPAPSKLength = static_cast<ULONG>(std::strlen(kPassphrase));
    std::memcpy(p.WPAPSK, kPassphrase, p.WPAPSKLength);
    p.WEPKeyUse = 1;
    p.WEPKey1Type = 1;
    std::strcpy(p.WEPKey1, kWepChars);
    p.WEPKey2Type = 0;
    std::strcpy(p.WEPKey2, kWepHex);
    std::strcpy(p.ID, kUser);
    std::strcpy(p.Password, kPassword);
    return p;
}

class CredentialsInLogs : public kvtest::NativeWiFiTest {};

TEST_F(CredentialsInLogs, NoLineShowsACredential) {
    const ProfileData records[] = {
        record("Psk", 7, 6, 0, 0, 0),            // WPA2-PSK
        record("Wep", 0, 0, 0, 0, 0),            // open with WEP keys
        record("Peap", 6, 6, 1, 0, 26),          // PEAP-MSCHAPv2
        record("PeapGtc", 6, 6, 1, 0, 6),        // PEAP-GTC
        record("Leap", 6, 6, 1, 5, 0),           // LEAP
        record("Fast", 6, 6, 1, 3, 0),           // EAP-FAST
        record("Tls", 6, 6, 1, 1, 0),            // EAP-TLS
    };
    for (const char *settings : {"DebugMode=9\r\n", "DebugMode=9\r\nEncryptedPassword=0\r\n"}) {
        SCOPED_TRACE(settings);
        start(settings);
        bind();
        CNativeWiFiProfMgr store{4, 1, nullptr};
        const char adapterName[] = "\\\\.\\Wireless";
        machine.debug.clear();
        for (const ProfileData &r : records) {
            SCOPED_TRACE(r.ProfileName);
            ProfileData copy = r;
            mgr->ApConnect(&copy);
            ASSERT_TRUE(store.SaveProfile(r.ProfileName, &r, 0, adapterName));
            ProfileData back{};
            EXPECT_EQ(store.ReadProfileData(&back, r.ProfileName, 0, adapterName), 1);
            const std::string exchange = std::string("C:\\ProgramData\\") + r.ProfileName + ".prof";
            ASSERT_TRUE(store.ExportProfile(r.ProfileName, exchange.c_str(), 0, adapterName));
            store.DeleteProfile(r.ProfileName, 0, adapterName);
            EXPECT_EQ(store.ImportProfile(exchange.c_str(), 0, adapterName), 1);
        }
        ASSERT_GT(machine.debug.lines().size(), 50u) << "the flows ran and wrote their lines";
        EXPECT_EQ(kvtest::linesShowing(machine, {kPassphrase, kWepChars, kWepHex, kPassword}),
                  std::vector<std::string>{});
    }
}

}  // namespace

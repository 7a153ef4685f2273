// The profile manager over the store's files on the machine: listing,
// export and import, the current profile, the WSC file, and the records
// made from WSC credentials.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "nativewifi/native_wifi_oid.h"
#include "nativewifi/profile_mgr.h"
#include "profile_store_fixture.h"
#include "tests/nativewifi/native_wifi_fixture.h"

namespace {

// "QN1300_" + this adapter's name without its first four characters.
constexpr char kAdapter[] = "\\\\.\\Wireless";
constexpr char kExchange[] = "C:\\ProgramData\\office.prof";
constexpr char kPassphrase[] = "correct horse battery";

class ProfileMgrTest : public kvtest::ProfileStoreTest {
protected:
    void SetUp() override {
        ProfileStoreTest::SetUp();
        store.reset();  // the manager owns its own
    }
    static ProfileData record(const char *name, const char *ssid, bool withBlob = false) {
        ProfileData p = {};
        std::strcpy(p.ProfileName, name);
        p.SSIDLength = static_cast<ULONG>(std::strlen(ssid));
        std::memcpy(p.SSID, ssid, p.SSIDLength);
        p.NetworkType = 1;
        p.AuthMode = 7;
        p.CipherMode = 6;
        p.WPAPSKLength = static_cast<ULONG>(std::strlen(kPassphrase));
        std::memcpy(p.WPAPSK, kPassphrase, p.WPAPSKLength);
        if (withBlob) {
            p.EapConfigBlobLen = 4;
            std::memcpy(p.EapConfigBlob, "\x01\xAB\x00\xFF", 4);
        }
        return p;
    }
    void save(const ProfileData &p) { ASSERT_TRUE(mgr.SaveProfile(p.ProfileName, &p, 0, kAdapter)); }
    ProfileData load(const char *name) {
        ProfileData p = {};
        EXPECT_EQ(mgr.ReadProfileData(&p, name, 0, kAdapter), 1);
        return p;
    }
    static bool same(const ProfileData &a, const ProfileData &b) { return std::memcmp(&a, &b, sizeof(a)) == 0; }
    bool logMentions(const std::string &text) const { return machine.debug.contains(text); }
    // The entry lines of a file, without their line ends.
    static std::vector<std::string> lines(const std::string &text) {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            out.push_back(line);
        }
        return out;
    }

    CNativeWiFiProfMgr mgr{4, 1, nullptr};
};

// ---------------------------------------------------------------- listing

TEST_F(ProfileMgrTest, EnumerateCountsThenFillsInFileOrderWithinTheRoom) {
    LONG count = 99;
    EXPECT_EQ(mgr.EnumerateProfiles(nullptr, &count, 0, kAdapter), 1);
    EXPECT_EQ(count, 0) << "no profile file";

    save(record("Office", "office-net"));
    save(record("Home", "home-net", true));
    count = -1;
    EXPECT_EQ(mgr.EnumerateProfiles(nullptr, &count, 0, kAdapter), 1);
    EXPECT_EQ(count, 2);

    std::vector<ProfileData> records(3);
    std::memset(records.data(), 0x5A, records.size() * sizeof(ProfileData));
    count = 3;
    EXPECT_EQ(mgr.EnumerateProfiles(records.data(), &count, 0, kAdapter), 1);
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(same(records[0], load("Office")));
    EXPECT_TRUE(same(records[1], load("Home")));
    EXPECT_EQ(records[2].UseBSSID, 0x5A5A5A5A) << "past the listed records nothing is written";

    // An array with room for one gets one, and still learns the total.
    std::memset(records.data(), 0x5A, records.size() * sizeof(ProfileData));
    count = 1;
    EXPECT_EQ(mgr.EnumerateProfiles(records.data(), &count, 0, kAdapter), 1);
    EXPECT_EQ(count, 2);
    EXPECT_STREQ(records[0].ProfileName, "Office");
    EXPECT_EQ(records[1].UseBSSID, 0x5A5A5A5A);
}

TEST_F(ProfileMgrTest, EnumerateSkipsNamesNoRecordCanCarry) {
    std::string longName(200, 'n');
    write(file("_prof"), "[Office]\r\nNetworkType=1\r\n[" + longName + "]\r\nNetworkType=0\r\n");
    LONG count = 0;
    EXPECT_EQ(mgr.EnumerateProfiles(nullptr, &count, 0, kAdapter), 1);
    EXPECT_EQ(count, 1);
    ProfileData one = {};
    count = 1;
    EXPECT_EQ(mgr.EnumerateProfiles(&one, &count, 0, kAdapter), 1);
    EXPECT_STREQ(one.ProfileName, "Office");
    EXPECT_EQ(mgr.EnumerateProfiles(nullptr, nullptr, 0, kAdapter), 0);
}

// ---------------------------------------------------------------- export and import

TEST_F(ProfileMgrTest, ExportWritesOneSectionWithScrambledCredentialsAndTheBlob) {
    save(record("Office", "abc", true));
    machine.debug.clear();
    ASSERT_TRUE(mgr.ExportProfile("Office", kExchange, 0, kAdapter));
    std::string text = read(kExchange);

    std::vector<std::string> got = lines(text);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0], "[Office]");
    // The keys in the record's key order, "ActiveTime" left out, each once,
    // then the two keys outside the list; the blob block is appended at the
    // end, outside the ini syntax.
    std::vector<std::string> keys;
    for (size_t i = 1; i < got.size(); ++i)
        keys.push_back(got[i].find('=') == std::string::npos ? got[i] : got[i].substr(0, got[i].find('=')));
    std::vector<std::string> expected;
    for (LPCSTR key : kProfileKeys) {
        // "SSID_inHex" stays where writing "SSID" put it.
        if (std::strcmp(key, "ActiveTime") == 0 || std::strcmp(key, "SSID_inHex") == 0) continue;
        if (std::strcmp(key, "EapConfigBlob") == 0) continue;
        expected.push_back(key);
        if (std::strcmp(key, "SSID") == 0) expected.push_back("SSID_inHex");
    }
    expected.insert(expected.end(), {"CCX2Control", "IDMode", "<Office_ConfigBlob>01AB00FF}"});
    EXPECT_EQ(keys, expected);
    EXPECT_NE(text.find("\r\nSSID=616263\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nEapConfigBlobLen=4\r\n"), std::string::npos);
    EXPECT_EQ(text.find(kPassphrase), std::string::npos) << "the passphrase reached the file in clear";
    EXPECT_FALSE(logMentions(kPassphrase));
}

TEST_F(ProfileMgrTest, ExportImportDeleteRoundTrip) {
    save(record("Office", "office-net", true));
    save(record("Home", "home-net"));
    ProfileData before = load("Office");
    ASSERT_TRUE(mgr.ExportProfile("Office", kExchange, 0, kAdapter));
    std::string first = read(kExchange);

    EXPECT_EQ(mgr.DeleteProfile("Office", 0, kAdapter), 1);
    EXPECT_EQ(mgr.ProfileExists("Office", 0, kAdapter), 0);
    EXPECT_EQ(mgr.ProfileExists("Home", 0, kAdapter), 1);
    EXPECT_EQ(read(file("_PROFconfigBlob")).find("<Office>"), std::string::npos) << "the blob went with it";

    EXPECT_EQ(mgr.ImportProfile(kExchange, 0, kAdapter), 1);
    EXPECT_TRUE(same(load("Office"), before));
    EXPECT_EQ(mgr.ImportProfile(kExchange, 0, kAdapter), -16);

    // Exporting again replaces the file: one section, one blob block (the
    // scrambled passphrase differs from one writing to the next).
    ASSERT_TRUE(mgr.ExportProfile("Office", kExchange, 0, kAdapter));
    auto withoutPsk = [](std::string text) {
        size_t at = text.find("\r\nWPAPSK=");
        return text.erase(at, text.find('\r', at + 2) - at);
    };
    EXPECT_EQ(withoutPsk(read(kExchange)), withoutPsk(first));
}

TEST_F(ProfileMgrTest, ReexportAfterTheBlobChangedCarriesTheNewBlob) {
    ProfileData p = record("Office", "office-net", true);
    save(p);
    ASSERT_TRUE(mgr.ExportProfile("Office", kExchange, 0, kAdapter));
    p.EapConfigBlob[0] = 0x77;
    save(p);
    ASSERT_TRUE(mgr.ExportProfile("Office", kExchange, 0, kAdapter));
    ProfileData expected = load("Office");
    EXPECT_EQ(mgr.DeleteProfile("Office", 0, kAdapter), 1);
    EXPECT_EQ(mgr.ImportProfile(kExchange, 0, kAdapter), 1);
    ProfileData imported = load("Office");
    EXPECT_EQ(imported.EapConfigBlob[0], 0x77);
    EXPECT_TRUE(same(imported, expected));
}

TEST_F(ProfileMgrTest, ExportRefusesWhatItWouldDamage) {
    save(record("Office", "office-net", true));
    std::string storeFile = read(file("_prof"));
    struct Row {
        const char *name;
        const char *profile;
        std::string path;
        std::string before;  // "" : no file
    } rows[] = {
        {"missing profile", "Nowhere", kExchange, ""},
        {"file of another profile", "Office", kExchange, "[Other]\r\nSSID=1\r\n"},
        {"the store's profile file", "Office", file("_prof"), storeFile},
        {"the store's blob file", "Office", file("_PROFconfigBlob"), read(file("_PROFconfigBlob"))},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        machine.files.remove(kExchange);
        if (!row.before.empty()) write(row.path, row.before);
        EXPECT_FALSE(mgr.ExportProfile(row.profile, row.path.c_str(), 0, kAdapter));
        if (row.before.empty()) EXPECT_FALSE(machine.files.exists(row.path));
        else EXPECT_EQ(read(row.path), row.before);
    }
}

TEST_F(ProfileMgrTest, ImportResults) {
    save(record("Office", "office-net"));
    std::string stored = read(file("_prof"));
    struct Row {
        const char *name;
        std::string exchange;
        int result;
    } rows[] = {
        {"no section", "SSID=1\r\n", -15},
        {"two sections", "[A]\r\nSSID=1\r\n[B]\r\nSSID=2\r\n", -14},
        {"name taken", "[Office]\r\nNetworkType=0\r\n", -16},
        {"name taken in another case", "[OFFICE]\r\nNetworkType=0\r\n", -16},
        {"name too long for a record", "[" + std::string(150, 'x') + "]\r\nNetworkType=0\r\n", -15},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        write(kExchange, row.exchange);
        EXPECT_EQ(mgr.ImportProfile(kExchange, 0, kAdapter), row.result);
        EXPECT_EQ(read(file("_prof")), stored) << "the store was changed";
    }
    EXPECT_EQ(mgr.ImportProfile("C:\\ProgramData\\none.prof", 0, kAdapter), -15);
}

TEST_F(ProfileMgrTest, AdapterNamesThatLeaveTheFolderReachNoFile) {
    save(record("Office", "office-net"));
    ASSERT_TRUE(mgr.ExportProfile("Office", kExchange, 0, kAdapter));
    for (const char *adapter : {"\\\\.\\..\\..\\Windows\\evil", "\\\\.\\a\\b", "\\\\.\\C:x"}) {
        SCOPED_TRACE(adapter);
        EXPECT_EQ(mgr.ImportProfile(kExchange, 0, adapter), kImportFailed);
        mgr.SetCurrentProfile("Office", 0, adapter);
        mgr.SetConfigWsc(1, 0, adapter);
        WscData data = {};
        data.Header.ConfigMode = 1;
        mgr.SaveWscData(data, 0, adapter, 6);
        EXPECT_FALSE(machine.files.exists("C:\\Windows\\evil_prof"));
        EXPECT_FALSE(machine.files.exists("C:\\Windows\\evil_sta"));
        EXPECT_FALSE(machine.files.exists("C:\\Windows\\evil_wsc"));
        EXPECT_FALSE(machine.files.exists("C:\\ProgramData\\Quenta\\QN1300_a\\b_wsc"));
    }
}

// ---------------------------------------------------------------- section "Config"

TEST_F(ProfileMgrTest, SetCurrentProfileRecordsTheNameAndCopiesTheProfile) {
    ProfileData p = record("Office", "office-net", true);
    p.Channel = 2437000;  // channel 6
    save(p);
    mgr.SetCurrentProfile("Office", 0, kAdapter);
    EXPECT_EQ(value(file("_sta"), "Config", "CurProfile"), "Office");
    EXPECT_EQ(value(file("_sta"), "Config", "SSID"), "6f66666963652d6e6574");
    EXPECT_EQ(read(file("_STAconfigBlob")), "<Config>01AB00FF}");
    std::string name = "before";
    EXPECT_EQ(mgr.GetCurProfile(name, 0, kAdapter), 1);
    EXPECT_EQ(name, "Office");
    LONG channel = 0;
    mgr.GetConfigChannel(&channel, 0, kAdapter);
    EXPECT_EQ(channel, 6);
    EXPECT_EQ(read(file("_sta")).find(kPassphrase), std::string::npos);

    // A name the profile file lacks is recorded all the same.
    mgr.SetCurrentProfile("Elsewhere", 0, kAdapter);
    EXPECT_EQ(mgr.GetCurProfile(name, 0, kAdapter), 1);
    EXPECT_EQ(name, "Elsewhere");
    EXPECT_EQ(value(file("_sta"), "Config", "SSID"), "");

    // One that no section can carry is refused.
    std::string sta = read(file("_sta"));
    for (const char *bad : {"a]b", "", "x\r\n[Other]"}) {
        SCOPED_TRACE(bad);
        mgr.SetCurrentProfile(bad, 0, kAdapter);
        EXPECT_EQ(read(file("_sta")), sta);
    }
}

TEST_F(ProfileMgrTest, ConfigWscAndChannelDefaults) {
    LONG wsc = 77, channel = 77;
    mgr.GetConfigWsc(&wsc, 0, kAdapter);
    mgr.GetConfigChannel(&channel, 0, kAdapter);
    EXPECT_EQ(wsc, 0) << "preset to 0";
    EXPECT_EQ(channel, 77) << "left as it was";
    std::string name = "kept";
    EXPECT_EQ(mgr.GetCurProfile(name, 0, kAdapter), 0);
    EXPECT_EQ(name, "kept");

    mgr.SetConfigWsc(-5, 0, kAdapter);
    EXPECT_EQ(value(file("_sta"), "Config", "WSC"), "-5");
    mgr.GetConfigWsc(&wsc, 0, kAdapter);
    EXPECT_EQ(wsc, -5);
}

TEST_F(ProfileMgrTest, AdapterNameOfFourCharactersUsesPrefixAndSuffixAlone) {
    mgr.SetConfigWsc(3, 0, "\\\\.\\");
    EXPECT_EQ(value(std::string(kvtest::kStoreFolder) + "QN1300__sta", "Config", "WSC"), "3");
    mgr.SetConfigWsc(4, 0, "ab");
    EXPECT_EQ(value(std::string(kvtest::kStoreFolder) + "QN1300__sta", "Config", "WSC"), "4");
}

// ---------------------------------------------------------------- the WSC file

WscCredential credential(const char *ssid, DWORD auth, DWORD encry, DWORD index, const char *key) {
    WscCredential c = {};
    c.SSID.SsidLength = static_cast<ULONG>(std::strlen(ssid));
    std::memcpy(c.SSID.Ssid, ssid, c.SSID.SsidLength);
    c.AuthType = auth;
    c.EncryType = encry;
    c.KeyIndex = index;
    c.KeyLength = static_cast<DWORD>(std::strlen(key));
    std::memcpy(c.Key, key, c.KeyLength);
    const BYTE mac[6] = {0x00, 0x1A, 0x2B, 0xC3, 0xD4, 0xEF};
    std::memcpy(c.MacAddress, mac, 6);
    return c;
}

TEST_F(ProfileMgrTest, WscDataRoundTripWritesAllEightSections) {
    WscData data = {};
    std::memcpy(data.Header.PinCode, "01234567", 8);
    data.Header.ConfigMode = 2;
    data.Header.Channel = 99;  // the stored channel is the argument's
    data.Body.NumberofProfile = 2;
    data.Body.Credentials[0] = credential("home", 32, 8, 0, kPassphrase);
    data.Body.Credentials[1] = credential("lab", 1, 2, 1, "abcde");
    mgr.SaveWscData(data, 0, kAdapter, 11);

    std::string wsc = file("_wsc");
    EXPECT_EQ(value(wsc, "Common", "NumberofProfile"), "2");
    EXPECT_EQ(value(wsc, "Common", "ConfigMode"), "2");
    EXPECT_EQ(value(wsc, "Common", "Channel"), "11");
    EXPECT_EQ(value(wsc, "Profile0", "SSID"), "686f6d65");
    EXPECT_EQ(value(wsc, "Profile0", "SSID_inHex"), "1");
    EXPECT_EQ(value(wsc, "Profile0", "MacAddress"), "001A2BC3D4EF");
    EXPECT_EQ(value(wsc, "Profile1", "KeyIndex"), "1");
    for (int i = 2; i < 8; ++i) {
        SCOPED_TRACE(i);
        std::string section = "Profile" + std::to_string(i);
        EXPECT_EQ(value(wsc, section.c_str(), "AuthType"), "0");
        EXPECT_EQ(value(wsc, section.c_str(), "MacAddress"), "000000000000");
    }
    std::string text = read(wsc);
    EXPECT_EQ(text.find(kPassphrase), std::string::npos) << "network key in clear";
    EXPECT_EQ(text.find("01234567"), std::string::npos) << "PIN in clear";
    EXPECT_NE(value(wsc, "Common", "PinCode"), "<absent>");

    WscData back;
    std::memset(&back, 0xEE, sizeof(back));
    EXPECT_EQ(mgr.ReadWscData(&back.Header, &back.Body, 0, kAdapter), 1);
    WscData expected = {};
    expected.Header = {};
    std::memcpy(expected.Header.PinCode, "01234567", 8);
    expected.Header.ConfigMode = 2;
    expected.Header.Channel = 11;
    expected.Body.NumberofProfile = 2;
    expected.Body.Credentials[0] = data.Body.Credentials[0];
    expected.Body.Credentials[1] = data.Body.Credentials[1];
    EXPECT_EQ(std::memcmp(&back, &expected, sizeof(back)), 0);
    EXPECT_FALSE(logMentions(kPassphrase));
    EXPECT_FALSE(logMentions("01234567"));
}

TEST_F(ProfileMgrTest, SaveWscDataClampsLengthsToTheirFields) {
    WscData data = {};
    data.Header.ConfigMode = 1;
    data.Body.NumberofProfile = 40;
    WscCredential &c = data.Body.Credentials[7];
    c.SSID.SsidLength = 0xFFFF;
    std::memset(c.SSID.Ssid, 'S', 32);
    c.KeyLength = 500;
    std::memset(c.Key, 'K', 64);
    c.AuthType = 0xEEEEEEEE;  // the MAC that follows must not be read as key
    mgr.SaveWscData(data, 0, kAdapter, 1);
    std::string wsc = file("_wsc");
    EXPECT_EQ(value(wsc, "Common", "NumberofProfile"), "8");
    std::string ssidHex;
    for (int i = 0; i < 32; ++i) ssidHex += "53";
    EXPECT_EQ(value(wsc, "Profile7", "SSID"), ssidHex);
    EXPECT_EQ(value(wsc, "Profile7", "KeyLength"), "64");
    WscDataHeader header;
    WscDataBody body;
    ASSERT_EQ(mgr.ReadWscData(&header, &body, 0, kAdapter), 1);
    EXPECT_EQ(body.NumberofProfile, 8);
    EXPECT_EQ(body.Credentials[7].KeyLength, 64u);
    EXPECT_EQ(std::memcmp(body.Credentials[7].Key, std::string(64, 'K').data(), 64), 0);
    EXPECT_EQ(body.Credentials[7].SSID.SsidLength, 32u);
}

TEST_F(ProfileMgrTest, ReadWscDataOfWrittenFiles) {
    std::string wsc = file("_wsc");
    WscData back;
    std::memset(&back, 0xEE, sizeof(back));
    EXPECT_EQ(mgr.ReadWscData(&back.Header, &back.Body, 0, kAdapter), 0) << "no file";
    WscData zero = {};
    EXPECT_EQ(std::memcmp(&back, &zero, sizeof(back)), 0) << "zero-filled all the same";

    // Plain values, as another writer may leave them, and values that do not
    // fit the record.
    write(wsc,
          "[Common]\r\nConfigMode=3\r\nPinCode=1234\r\nChannel=6\r\nNumberofProfile=50\r\n"
          "[Profile0]\r\nSSID=plain\r\nAuthType=2\r\nKeyLength=200\r\nKey=abc\r\nMacAddress=12\r\n"
          "[Profile1]\r\nSSID=" + std::string(80, 'x') + "\r\nKeyLength=2\r\nKey=abcdef\r\nMacAddress=0011223344GG\r\n"
          "[Profile2]\r\nKeyLength=-4\r\nKey=abcdef\r\nMacAddress=A0b1C2d3E4f5\r\n");
    std::memset(&back, 0xEE, sizeof(back));
    ASSERT_EQ(mgr.ReadWscData(&back.Header, &back.Body, 0, kAdapter), 1);
    EXPECT_EQ(back.Header.ConfigMode, 3);
    EXPECT_EQ(std::string(back.Header.PinCode, 8), "00001234");
    EXPECT_EQ(back.Header.Channel, 6);
    EXPECT_EQ(back.Body.NumberofProfile, 8);
    const WscCredential &c0 = back.Body.Credentials[0], &c1 = back.Body.Credentials[1], &c2 = back.Body.Credentials[2];
    EXPECT_EQ(c0.SSID.SsidLength, 5u);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(c0.SSID.Ssid), 5), "plain");
    EXPECT_EQ(c0.AuthType, 2u);
    EXPECT_EQ(c0.KeyLength, 3u) << "no more than the key text";
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(c0.Key), 4), std::string("abc\0", 4));
    EXPECT_EQ(c0.MacAddress[0], 0);
    EXPECT_EQ(c1.SSID.SsidLength, 32u);
    EXPECT_EQ(c1.KeyLength, 2u);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(c1.Key), 3), std::string("ab\0", 3));
    EXPECT_EQ(c1.MacAddress[5], 0) << "a MAC with other characters is ignored";
    EXPECT_EQ(c2.KeyLength, 0u);
    const BYTE mac[6] = {0xA0, 0xB1, 0xC2, 0xD3, 0xE4, 0xF5};
    EXPECT_EQ(std::memcmp(c2.MacAddress, mac, 6), 0);
    WscCredential none = {};
    EXPECT_EQ(std::memcmp(&back.Body.Credentials[3], &none, sizeof(none)), 0);

    // "ConfigMode" without "NumberofProfile": read, with no credentials.
    write(wsc, "[Common]\r\nConfigMode=1\r\n[Profile0]\r\nAuthType=2\r\n");
    ASSERT_EQ(mgr.ReadWscData(&back.Header, &back.Body, 0, kAdapter), 1);
    EXPECT_EQ(back.Body.NumberofProfile, 0);
    EXPECT_EQ(back.Body.Credentials[0].AuthType, 0u);
}

// ---------------------------------------------------------------- records from credentials

TEST_F(ProfileMgrTest, ProfileFromWscCredential) {
    struct Row {
        const char *name;
        WscCredential credential;
        LONG authMode, cipherMode, wepKeyUse;
        int wepSlot;  // 0 none, else the key number set
        LONG wepType;
        bool psk;
    } rows[] = {
        {"WPA/WPA2-PSK TKIP+AES", credential("net", 34, 12, 0, kPassphrase), 4, 4, 0, 0, 0, true},
        {"WPA2-PSK AES", credential("net", 32, 8, 0, kPassphrase), 7, 6, 0, 0, 0, true},
        {"WPA2 AES keeps no key", credential("net", 16, 8, 0, kPassphrase), 6, 6, 0, 0, 0, false},
        {"WPA TKIP", credential("net", 8, 4, 0, ""), 3, 4, 0, 0, 0, false},
        {"open none", credential("net", 1, 1, 0, ""), 0, 1, 0, 0, 0, false},
        {"WEP index 1 ASCII", credential("net", 1, 2, 1, "abcdefghijklm"), 0, 0, 2, 2, 1, false},
        {"shared WEP index 0 hex", credential("net", 4, 2, 0, "0011223344"), 1, 0, 1, 1, 0, false},
        {"WEP bit 31 ignored", credential("net", 1, 2, 0x80000003, "abcde"), 0, 0, 4, 4, 1, false},
        {"WEP index 5 sets no key", credential("net", 1, 2, 5, "abcde"), 0, 0, 0, 0, 0, false},
        {"WEP without a key", credential("net", 1, 2, 0, ""), 0, 0, 0, 0, 0, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ProfileData p;
        std::memset(&p, 0xEE, sizeof(p));
        EXPECT_EQ(mgr.ProfileFromWscCredential(&p, row.credential, 1), row.cipherMode);
        EXPECT_EQ(p.AuthMode, row.authMode);
        EXPECT_EQ(p.CipherMode, row.cipherMode);
        EXPECT_EQ(p.SSIDLength, 3u);
        EXPECT_EQ(std::memcmp(p.SSID, "net", 4), 0);
        EXPECT_EQ(std::memcmp(p.BSSID, row.credential.MacAddress, 6), 0);
        EXPECT_EQ(p.BSSID[6] | p.BSSID[7], 0);
        EXPECT_EQ(p.ProfilePSMode, 1);
        EXPECT_EQ(p.WscProfile, 1);
        EXPECT_EQ(p.WscMarker, 1);
        EXPECT_EQ(p.NetworkType, 1);
        EXPECT_EQ(p.PreambleType, 2);
        EXPECT_EQ(p.RtsThresh, 2347);
        EXPECT_EQ(p.FragThresh | p.UseBSSID | p.TXPower | p.ACPowerCam | p.KeepHtPhyMode, 0);
        EXPECT_EQ(p.ProfileName[0], 0);
        EXPECT_EQ(p.WEPKeyUse, row.wepKeyUse);
        CHAR *keys[] = {p.WEPKey1, p.WEPKey2, p.WEPKey3, p.WEPKey4};
        LONG types[] = {p.WEPKey1Type, p.WEPKey2Type, p.WEPKey3Type, p.WEPKey4Type};
        for (int k = 1; k <= 4; ++k) {
            if (k == row.wepSlot) {
                EXPECT_EQ(std::string(keys[k - 1]), std::string(reinterpret_cast<const char *>(row.credential.Key),
                                                                row.credential.KeyLength));
                EXPECT_EQ(types[k - 1], row.wepType);
            } else {
                EXPECT_EQ(keys[k - 1][0], 0) << "key " << k;
                EXPECT_EQ(types[k - 1], 0) << "key " << k;
            }
        }
        if (row.psk) {
            EXPECT_EQ(p.WPAPSKLength, std::strlen(kPassphrase));
            EXPECT_EQ(std::memcmp(p.WPAPSK, kPassphrase, p.WPAPSKLength), 0);
        } else {
            EXPECT_EQ(p.WPAPSKLength, 0u);
        }
    }
}

TEST_F(ProfileMgrTest, ProfileFromWscCredentialKeepsOversizedLengthsInTheirFields) {
    WscCredential c = credential("net", 1, 2, 0, "");
    c.SSID.SsidLength = 1000;
    c.KeyLength = 1000;
    std::memset(c.Key, 'k', sizeof(c.Key));
    ProfileData p;
    std::memset(&p, 0xEE, sizeof(p));
    EXPECT_EQ(mgr.ProfileFromWscCredential(&p, c, 0), 0);
    EXPECT_EQ(p.SSIDLength, 32u);
    EXPECT_EQ(std::strlen(p.WEPKey1), 63u) << "the key field keeps its terminator";
    EXPECT_EQ(p.WEPKey2[0], 0);

    c.AuthType = 32;
    c.EncryType = 8;
    EXPECT_EQ(mgr.ProfileFromWscCredential(&p, c, 0), 6);
    EXPECT_EQ(p.WPAPSKLength, 64u);
    EXPECT_EQ(p.IDMode, 0) << "nothing past the key field";
    EXPECT_EQ(mgr.ProfileFromWscCredential(nullptr, c, 0), 0);
}

// ---------------------------------------------------------------- the Native Wi-Fi manager's forwarders

class ProfileForwarderTest : public kvtest::NativeWiFiTest {};

TEST_F(ProfileForwarderTest, ManagerForwardsToItsProfileManager) {
    CNativeWiFiMgr &m = makeManager();
    ProfileData p = {};
    std::strcpy(p.ProfileName, "Office");
    LONG count = 5;
    EXPECT_FALSE(m.SaveProfile("Office", &p, 0, kAdapter)) << "no member before Init";
    EXPECT_EQ(m.EnumerateProfiles(nullptr, &count, 0, kAdapter), 0);
    EXPECT_EQ(m.ImportProfile(kExchange, 0, kAdapter), -15);

    bind();
    ASSERT_NE(mgr->ProfileManager(), nullptr);
    p.NetworkType = 1;
    EXPECT_TRUE(mgr->SaveProfile("Office", &p, 0, kAdapter));
    // Files named by the model index that Init was given.
    EXPECT_TRUE(machine.files.exists("C:\\ProgramData\\Quenta\\QN1300_Wireless_prof"));
    EXPECT_EQ(mgr->ProfileExists("Office", 0, kAdapter), 1);
    EXPECT_EQ(mgr->EnumerateProfiles(nullptr, &count, 0, kAdapter), 1);
    EXPECT_EQ(count, 1);
    ProfileData loaded = {};
    EXPECT_EQ(mgr->ReadProfileData(&loaded, "Office", 0, kAdapter), 1);
    EXPECT_EQ(loaded.NetworkType, 1);
    mgr->SetCurrentProfile("Office", 0, kAdapter);
    std::string name;
    EXPECT_EQ(mgr->GetCurProfile(name, 0, kAdapter), 1);
    EXPECT_EQ(name, "Office");
    mgr->SetConfigWsc(2, 0, kAdapter);
    LONG wsc = 0;
    mgr->GetConfigWsc(&wsc, 0, kAdapter);
    EXPECT_EQ(wsc, 2);
    EXPECT_TRUE(mgr->ExportProfile("Office", kExchange, 0, kAdapter));
    EXPECT_EQ(mgr->DeleteProfile("Office", 0, kAdapter), 1);
    EXPECT_EQ(mgr->ImportProfile(kExchange, 0, kAdapter), 1);
    ProfileData fromWsc = {};
    EXPECT_EQ(mgr->ProfileFromWscCredential(&fromWsc, credential("net", 32, 8, 0, kPassphrase), 0), 6);
    EXPECT_EQ(fromWsc.AuthMode, 7);
}

TEST_F(ProfileForwarderTest, SaveWscDataStoresTheDriversChannelOrOne) {
    bind();
    WscData data = {};
    data.Header.ConfigMode = 1;
    struct Row {
        const char *name;
        bool answers;
        LONG channel;
    } rows[] = {{"driver answers", true, 11}, {"driver refuses", false, 1}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        if (row.answers) drv->answerOid(kOidQueryProxyValue, {11, 0, 0, 0});
        else drv->failOid(kOidQueryProxyValue);
        mgr->SaveWscData(data, 0, kAdapter);
        WscDataHeader header;
        WscDataBody body;
        ASSERT_EQ(mgr->ReadWscData(&header, &body, 0, kAdapter), 1);
        EXPECT_EQ(header.Channel, row.channel);
    }
}

}  // namespace

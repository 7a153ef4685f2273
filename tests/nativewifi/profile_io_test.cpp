// Loading and saving profile records key by key, against the files the
// store leaves on the machine.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "nativewifi/profile_io.h"
#include "platform/password_crypt.h"
#include "profile_store_fixture.h"

namespace {

// "QN1300_" + this adapter's name without its first four characters.
constexpr char kAdapter[] = "\\\\.\\Wireless";

class ProfileIoTest : public kvtest::ProfileStoreTest {
protected:
    std::string prof() const { return file("_prof"); }
    std::string blobs() const { return file("_PROFconfigBlob"); }
    ProfileData load(const char *name) {
        ProfileData p = {};
        EXPECT_EQ(LoadProfileRecord(*store, &p, name, kAdapter), 1);
        return p;
    }
    bool save(const ProfileData &p, const char *oldName = nullptr) {
        return SaveProfileRecord(*store, oldName ? oldName : p.ProfileName, &p, kAdapter) != FALSE;
    }
    // Every field that loading and saving carry, set to a value of its own.
    static ProfileData fullRecord() {
        ProfileData p = {};
        std::strcpy(p.ProfileName, "Office");
        p.SSIDLength = 32;
        std::memset(p.SSID, 'S', 32);
        p.NetworkType = 0;
        p.PreambleType = 2;
        p.UseRts = 1;
        p.RtsThresh = 500;
        p.UseFrag = 1;
        p.FragThresh = 1000;
        p.AuthMode = 6;
        p.CipherMode = 4;
        p.TXPower = 100;
        std::strcpy(p.WEPKey1, "0123456789");
        p.WEPKey1Type = 0;
        std::strcpy(p.WEPKey2, "ab\xe9" "de");
        p.WEPKey2Type = 1;
        std::strcpy(p.WEPKey3, "0123456789abcdef0123456789");
        std::strcpy(p.WEPKey4, "key=4[x]\tlast");
        p.WEPKey4Type = 2;
        p.WEPKeyUse = 2;
        p.ProfilePSMode = 1;
        p.ACPowerCam = 7;
        p.Channel = 5180000;
        p.UseDiagnostic = 1;
        p.CCX2Control = 3;
        p.Use8021X = 1;
        p.AuthenProtocol = 3;
        p.TunnelProtocol = 26;
        p.ProvisioningTunnel = 5;
        p.SessionResumption = 1;
        p.UseClientCert = 1;
        p.UseServerCert = 1;
        p.UsePAC = 1;
        p.ProvisionMode = 2;
        std::strcpy(p.PACFilePath, "C:\\pac\\file.pac");
        p.IntermediateCert = 1;
        p.NameRule = 4;
        std::memset(p.ID, 'i', 127);
        std::strcpy(p.Password, "p@ss word;=");
        std::strcpy(p.ServerName, "radius.example");
        std::strcpy(p.DomainName, "CORP");
        p.WPAPSKLength = 64;
        std::memcpy(p.WPAPSK, "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff", 64);
        p.IDMode = 2;
        p.WAPIPSK_KEYTYPE = 1;
        p.PasswordMode = 3;
        p.ServerCertLen = 152;
        for (int i = 0; i < 152; ++i) p.ServerCertData[i] = static_cast<BYTE>(255 - i);
        p.ClientCertLen = 3;
        p.ClientCertData[0] = 1, p.ClientCertData[1] = 0, p.ClientCertData[2] = 0xAB;
        p.EapConfigBlobLen = 3000;
        for (int i = 0; i < 3000; ++i) p.EapConfigBlob[i] = static_cast<BYTE>(i * 7);
        p.SSOInfoInProf = 5;
        return p;
    }
};

TEST_F(ProfileIoTest, SavedRecordLoadsBack) {
    ProfileData saved = fullRecord();
    ASSERT_TRUE(save(saved));
    ProfileData loaded = load("Office");
    EXPECT_EQ(std::memcmp(&loaded, &saved, sizeof(saved)), 0);
    EXPECT_EQ(loaded.ServerCertLen, 152u);  // the whole field, beyond 255 characters of text
    EXPECT_EQ(std::memcmp(loaded.EapConfigBlob, saved.EapConfigBlob, 3000), 0);
    EXPECT_EQ(std::string(loaded.WEPKey2), "ab\xe9" "de");
    // The fields that are not carried stay as the caller left them.
    ProfileData prefilled = {};
    prefilled.UseSmartCard = 1;
    std::strcpy(prefilled.UserCertPath, "u.cer");
    ASSERT_EQ(LoadProfileRecord(*store, &prefilled, "Office", kAdapter), 1);
    EXPECT_EQ(prefilled.UseSmartCard, 1);
    EXPECT_STREQ(prefilled.UserCertPath, "u.cer");
}

TEST_F(ProfileIoTest, SmallProfileFileBytes) {
    ProfileData p = {};
    std::strcpy(p.ProfileName, "Home");
    p.SSIDLength = 2;
    std::memcpy(p.SSID, "Hi", 2);
    p.NetworkType = 1;
    p.CipherMode = 1;
    p.Channel = 2437000;
    ASSERT_TRUE(save(p));
    const std::string expected =
        "[Home]\r\n"
        "ACPowerCam=0\r\nAuthenProtocol=0\r\nAuthMode=0\r\nChannel=6\r\nClientCertData=\r\nClientCertLen=\r\n"
        "CipherMode=1\r\nFragThresh=\r\nID=\r\nIntermediateCert=0\r\nLeapEnabled=\r\nLeapEncryType=\r\n"
        "LeapPassword=\r\nLeapUserName=\r\nLeapDomainName=\r\nNameRule=0\r\nNetworkType=1\r\nPassword=\r\n"
        "PasswordMode=0\r\nPreambleType=0\r\nProvisioningTunnel=0\r\nProvisionMode=0\r\nPSMode=\r\n"
        "ProfilePSMode=0\r\nRtsThresh=\r\nServerCertData=\r\nServerCertLen=\r\nServerName=\r\n"
        "SessionResumption=0\r\nSSID=4869\r\nSSID_inHex=1\r\nTunnelID=\r\nTunnelPassword=\r\nTunnelProtocol=0\r\n"
        "DomainName=\r\nTXPower=0\r\nUse8021X=0\r\nUseClientCert=0\r\nUseFrag=0\r\nUsePAC=0\r\nUseRts=0\r\n"
        "UseServerCert=0\r\nWEPKey1=\r\nWEPKey1Type=0\r\nWEPKey2=\r\nWEPKey2Type=0\r\nWEPKey3=\r\n"
        "WEPKey3Type=0\r\nWEPKey4=\r\nWEPKey4Type=0\r\nWEPKeyUse=0\r\nWPAPSK=\r\nActiveTime=\r\nPACFilePath=\r\n"
        "UseSmartCard=\r\nUserCertPath=\r\nASCertPath=\r\nWAPIPSK_KEYTYPE=0\r\nSSOInfoInProf=0\r\n"
        "UseDiagnostic=0\r\nDiagnosticSSID=\r\nTransmitSetting=\r\nCCX2Control=0\r\nIDMode=0\r\n"
        "EapConfigBlobLen=0\r\n";
    EXPECT_EQ(read(prof()), expected);
    EXPECT_FALSE(machine.files.exists(blobs()));
    // Saving the same record again gives the same bytes.
    ASSERT_TRUE(save(p));
    EXPECT_EQ(read(prof()), expected);
}

// The bytes a save leaves when the file holds more than the profile: the
// section goes to the end of the file, or, when a rename lands on a section
// that exists, stays where it is with what else it holds; blank lines and
// the other sections stay as they were.
TEST_F(ProfileIoTest, SaveAmongOtherSectionsFileBytes) {
    ProfileData p = {};
    std::strcpy(p.ProfileName, "Mid");
    p.SSIDLength = 3;
    std::memcpy(p.SSID, "Net", 3);
    p.NetworkType = 1;
    p.CipherMode = 4;
    p.AuthMode = 7;
    p.UseRts = 1;
    p.RtsThresh = 900;
    p.Channel = 2412000;
    p.EapConfigBlobLen = 2;
    p.EapConfigBlob[0] = 0xAB;
    p.EapConfigBlob[1] = 0x01;
    const struct {
        const char *name, *oldName, *before, *blobsBefore, *after, *blobsAfter;
    } rows[] = {
        {"saved in place of its own section", "Mid",
         "[First]\r\nAuthMode=1\r\n\r\n[Mid]\r\nAuthMode=2\r\nOld=1\r\n[Last]\r\nAuthMode=3\r\n",
         "<First>00}<Mid>FF}",
            "[First]\r\nAuthMode=1\r\n\r\n[Mid]\r\nACPowerCam=0\r\n"
            "AuthenProtocol=0\r\nAuthMode=7\r\nChannel=1\r\nClientCertData=\r\nClientCertLen=\r\n"
            "CipherMode=4\r\nFragThresh=\r\nID=\r\nIntermediateCert=0\r\nLeapEnabled=\r\nLeapEncryType=\r\n"
            "LeapPassword=\r\nLeapUserName=\r\nLeapDomainName=\r\nNameRule=0\r\nNetworkType=1\r\n"
            "Password=\r\nPasswordMode=0\r\nPreambleType=0\r\nProvisioningTunnel=0\r\nProvisionMode=0\r\n"
            "PSMode=\r\nProfilePSMode=0\r\nRtsThresh=900\r\nServerCertData=\r\nServerCertLen=\r\n"
            "ServerName=\r\nSessionResumption=0\r\nSSID=4e6574\r\nSSID_inHex=1\r\nTunnelID=\r\n"
            "TunnelPassword=\r\nTunnelProtocol=0\r\nDomainName=\r\nTXPower=0\r\nUse8021X=0\r\n"
            "UseClientCert=0\r\nUseFrag=0\r\nUsePAC=0\r\nUseRts=1\r\nUseServerCert=0\r\nWEPKey1=\r\n"
            "WEPKey1Type=0\r\nWEPKey2=\r\nWEPKey2Type=0\r\nWEPKey3=\r\nWEPKey3Type=0\r\nWEPKey4=\r\n"
            "WEPKey4Type=0\r\nWEPKeyUse=0\r\nWPAPSK=\r\nActiveTime=\r\nPACFilePath=\r\nUseSmartCard=\r\n"
            "UserCertPath=\r\nASCertPath=\r\nWAPIPSK_KEYTYPE=0\r\nSSOInfoInProf=0\r\nUseDiagnostic=0\r\n"
            "DiagnosticSSID=\r\nTransmitSetting=\r\nCCX2Control=0\r\nIDMode=0\r\nEapConfigBlobLen=2\r\n"
            "[Last]\r\nAuthMode=3\r\n",
            "<First>00}<Mid>AB01}"},
        {"renamed onto a section that exists", "A",
         "[A]\r\nAuthMode=2\r\n[B]\r\nExtra=1\r\nssid=00\r\nCipherMode=9\r\n\r\n[C]\r\nAuthMode=3\r\n",
         "<First>00}<Mid>AB01}",
            "[B]\r\nExtra=1\r\nssid=4e6574\r\nCipherMode=4\r\nACPowerCam=0\r\nAuthenProtocol=0\r\n"
            "AuthMode=7\r\nChannel=1\r\nClientCertData=\r\nClientCertLen=\r\nFragThresh=\r\nID=\r\n"
            "IntermediateCert=0\r\nLeapEnabled=\r\nLeapEncryType=\r\nLeapPassword=\r\nLeapUserName=\r\n"
            "LeapDomainName=\r\nNameRule=0\r\nNetworkType=1\r\nPassword=\r\nPasswordMode=0\r\n"
            "PreambleType=0\r\nProvisioningTunnel=0\r\nProvisionMode=0\r\nPSMode=\r\nProfilePSMode=0\r\n"
            "RtsThresh=900\r\nServerCertData=\r\nServerCertLen=\r\nServerName=\r\nSessionResumption=0\r\n"
            "SSID_inHex=1\r\nTunnelID=\r\nTunnelPassword=\r\nTunnelProtocol=0\r\nDomainName=\r\nTXPower=0\r\n"
            "Use8021X=0\r\nUseClientCert=0\r\nUseFrag=0\r\nUsePAC=0\r\nUseRts=1\r\nUseServerCert=0\r\n"
            "WEPKey1=\r\nWEPKey1Type=0\r\nWEPKey2=\r\nWEPKey2Type=0\r\nWEPKey3=\r\nWEPKey3Type=0\r\n"
            "WEPKey4=\r\nWEPKey4Type=0\r\nWEPKeyUse=0\r\nWPAPSK=\r\nActiveTime=\r\nPACFilePath=\r\n"
            "UseSmartCard=\r\nUserCertPath=\r\nASCertPath=\r\nWAPIPSK_KEYTYPE=0\r\nSSOInfoInProf=0\r\n"
            "UseDiagnostic=0\r\nDiagnosticSSID=\r\nTransmitSetting=\r\nCCX2Control=0\r\nIDMode=0\r\n"
            "EapConfigBlobLen=2\r\n\r\n[C]\r\nAuthMode=3\r\n",
            "<First>00}<Mid>AB01}<B>AB01}"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        write(prof(), row.before);
        write(blobs(), row.blobsBefore);
        std::strcpy(p.ProfileName, row.oldName == std::string("A") ? "B" : "Mid");
        ASSERT_TRUE(save(p, row.oldName));
        EXPECT_EQ(read(prof()), row.after);
        EXPECT_EQ(read(blobs()), row.blobsAfter);
    }
}

// The stored bytes of the credentials follow EncryptedPassword: scrambled
// when on, the record's text when off; a load gives the plain values either
// way, whatever the loading store's setting.
TEST_F(ProfileIoTest, CredentialsStoredPerTheSettingPlainAfterLoad) {
    const char *const plainLines[] = {"\r\nID=alice\r\n", "\r\nPassword=Tr0ub4dor\r\n",
                                      "\r\nWEPKey1=C0FFEE1234\r\n", "\r\nWEPKey2=68756E746572\r\n",
                                      "\r\nWPAPSK=correcthorse\r\n"};
    for (LONG flag : {1, 0}) {
        SCOPED_TRACE(flag);
        store = std::make_unique<CNativeWiFiProfIni>(4, flag);
        ProfileData p = {};
        std::strcpy(p.ProfileName, "Home");
        std::strcpy(p.ID, "alice");
        std::strcpy(p.Password, "Tr0ub4dor");
        std::strcpy(p.WEPKey1, "C0FFEE1234");
        std::strcpy(p.WEPKey2, "hunter");
        p.WEPKey2Type = 1;
        p.WPAPSKLength = 12;
        std::memcpy(p.WPAPSK, "correcthorse", 12);
        ASSERT_TRUE(save(p));
        std::string text = read(prof());
        for (const char *line : plainLines) EXPECT_EQ(text.find(line) != std::string::npos, flag == 0) << line;
        CPasswordCrypt crypt;
        EXPECT_EQ(crypt.IsEncrypted(value(prof(), "Home", "WPAPSK").c_str()), flag ? 1 : 0);
        for (LONG readerFlag : {0, 1}) {
            store = std::make_unique<CNativeWiFiProfIni>(4, readerFlag);
            ProfileData loaded = load("Home");
            EXPECT_STREQ(loaded.ID, "alice");
            EXPECT_STREQ(loaded.Password, "Tr0ub4dor");
            EXPECT_STREQ(loaded.WEPKey1, "C0FFEE1234");
            EXPECT_STREQ(loaded.WEPKey2, "hunter");
            EXPECT_EQ(loaded.WPAPSKLength, 12u);
            EXPECT_EQ(std::memcmp(loaded.WPAPSK, "correcthorse", 12), 0);
        }
        for (const char *secret : {"alice", "Tr0ub4dor", "C0FFEE1234", "hunter", "correcthorse"})
            EXPECT_FALSE(machine.debug.contains(secret)) << secret;
    }
}

TEST_F(ProfileIoTest, MissingSectionGivesTheDefaults) {
    for (const char *fileText : {"", "[Other]\r\nAuthMode=3\r\n"}) {
        SCOPED_TRACE(fileText);
        write(prof(), fileText);
        ProfileData p = load("Home");
        ProfileData expected = {};
        std::strcpy(expected.ProfileName, "Home");
        expected.NetworkType = 1;
        expected.CipherMode = 1;
        expected.FragThresh = 2346;
        EXPECT_EQ(std::memcmp(&p, &expected, sizeof(p)), 0);
    }
    // No file at all reads the same.
    machine.files.remove(prof());
    EXPECT_EQ(load("Home").FragThresh, 2346);
}

TEST_F(ProfileIoTest, LoadedValueRules) {
    const struct {
        const char *line;
        LONG ProfileData::*field;
        LONG value;
    } rows[] = {
        {"CipherMode=10", &ProfileData::CipherMode, 1},
        {"CipherMode=9", &ProfileData::CipherMode, 9},
        {"CipherMode=-3", &ProfileData::CipherMode, -3},
        {"ProfilePSMode=5", &ProfileData::ProfilePSMode, 1},
        {"ProfilePSMode=0", &ProfileData::ProfilePSMode, 0},
        {"ProfilePSMode=-1", &ProfileData::ProfilePSMode, 0},
        {"Channel=6", &ProfileData::Channel, 2437000},
        {"Channel=14", &ProfileData::Channel, 2484000},
        {"Channel=36", &ProfileData::Channel, 5180000},
        {"NetworkType= 0x", &ProfileData::NetworkType, 0},
        {"AuthMode=abc", &ProfileData::AuthMode, 0},
        {"UseFrag=0\r\nFragThresh=1000", &ProfileData::FragThresh, 2346},
        {"FragThresh=1000", &ProfileData::FragThresh, 2346},
        {"UseFrag=1\r\nFragThresh=1000", &ProfileData::FragThresh, 1000},
        {"UseRts=0\r\nRtsThresh=700", &ProfileData::RtsThresh, 0},
        {"UseRts=2\r\nRtsThresh=700", &ProfileData::RtsThresh, 700},
    };
    for (auto &row : rows) {
        SCOPED_TRACE(row.line);
        write(prof(), std::string("[P]\r\n") + row.line + "\r\n");
        EXPECT_EQ(load("P").*row.field, row.value);
    }
}

TEST_F(ProfileIoTest, ChannelSavedAsItsNumber) {
    const struct {
        LONG frequency;
        const char *channel;
    } rows[] = {{2437000, "6"}, {2484000, "14"}, {5180000, "36"}, {0, "14"}};
    for (auto &row : rows) {
        SCOPED_TRACE(row.channel);
        ProfileData p = {};
        std::strcpy(p.ProfileName, "P");
        p.Channel = row.frequency;
        ASSERT_TRUE(save(p));
        EXPECT_EQ(value(prof(), "P", "Channel"), row.channel);
    }
}

TEST_F(ProfileIoTest, CertificateSwitches) {
    write(prof(),
          "[P]\r\nClientCertLen=2\r\nClientCertData=0AFF\r\nServerCertLen=2\r\nServerCertData=0aff\r\n");
    // The client switch is reset before its key; the server switch is not,
    // so a record that already held it reads the server keys.
    ProfileData p = {};
    p.UseClientCert = 1;
    p.UseServerCert = 1;
    ASSERT_EQ(LoadProfileRecord(*store, &p, "P", kAdapter), 1);
    EXPECT_EQ(p.ClientCertLen, 0u);
    EXPECT_EQ(p.ServerCertLen, 2u);
    EXPECT_EQ(p.ServerCertData[0], 0x0A);
    EXPECT_EQ(p.ServerCertData[1], 0xFF);

    write(prof(), "[P]\r\nUseClientCert=1\r\nClientCertLen=2\r\nClientCertData=0AFF\r\n");
    p = load("P");
    EXPECT_EQ(p.ClientCertLen, 2u);
    EXPECT_EQ(p.ClientCertData[0], 0x0A);
    EXPECT_EQ(p.ClientCertData[1], 0xFF);
    ASSERT_TRUE(save(p));
    EXPECT_EQ(value(prof(), "P", "ClientCertLen"), "2");
    EXPECT_EQ(value(prof(), "P", "ClientCertData"), "0aff");
    // A length beyond the field is skipped, and data shorter than the length
    // leaves the rest zero.
    write(prof(), "[P]\r\nUseClientCert=1\r\nClientCertLen=153\r\nClientCertData=0102\r\n");
    EXPECT_EQ(load("P").ClientCertLen, 0u);
    write(prof(), "[P]\r\nUseClientCert=1\r\nClientCertLen=4\r\nClientCertData=0102\r\n");
    p = load("P");
    EXPECT_EQ(p.ClientCertLen, 4u);
    EXPECT_EQ(std::memcmp(p.ClientCertData, "\x01\x02\x00\x00", 4), 0);
}

TEST_F(ProfileIoTest, WepKeysByType) {
    ProfileData p = {};
    std::strcpy(p.ProfileName, "P");
    std::strcpy(p.WEPKey1, "0a1B2c3D4e");
    std::strcpy(p.WEPKey2, "abcde");
    p.WEPKey2Type = 1;
    ASSERT_TRUE(save(p));
    char stored[256] = {};
    store->ReadProfileValue("Wireless", 2, "P", "WEPKey2", stored, sizeof(stored));
    EXPECT_STREQ(stored, "6162636465");
    store->ReadProfileValue("Wireless", 2, "P", "WEPKey1", stored, sizeof(stored));
    EXPECT_STREQ(stored, "0a1B2c3D4e");
    // Loading into a record that held a longer key leaves no tail of it.
    ProfileData q = {};
    std::strcpy(q.WEPKey2, "0123456789abc");
    ASSERT_EQ(LoadProfileRecord(*store, &q, "P", kAdapter), 1);
    EXPECT_STREQ(q.WEPKey2, "abcde");
    EXPECT_STREQ(q.WEPKey1, "0a1B2c3D4e");
}

TEST_F(ProfileIoTest, EapBlob) {
    write(prof(), "[P]\r\nEapConfigBlobLen=3\r\n");
    write(blobs(), "<Q>FFFFFF}<P>0aBc12}");
    ProfileData p = load("P");
    EXPECT_EQ(p.EapConfigBlobLen, 3u);
    EXPECT_EQ(std::memcmp(p.EapConfigBlob, "\x0a\xbc\x12", 3), 0);
    // Length 0, or beyond the field: no blob read, the area zero.
    for (const char *length : {"0", "3001", "-1"}) {
        SCOPED_TRACE(length);
        write(prof(), std::string("[P]\r\nEapConfigBlobLen=") + length + "\r\n");
        ProfileData q = {};
        std::memset(q.EapConfigBlob, 0x55, sizeof(q.EapConfigBlob));
        q.EapConfigBlobLen = 9;
        ASSERT_EQ(LoadProfileRecord(*store, &q, "P", kAdapter), 1);
        EXPECT_EQ(q.EapConfigBlobLen, 0u);
        EXPECT_EQ(q.EapConfigBlob[0], 0);
        EXPECT_EQ(q.EapConfigBlob[2999], 0);
    }
    // Saved as upper-case hexadecimal in the blob file.
    p.EapConfigBlobLen = 2;
    ASSERT_TRUE(save(p));
    EXPECT_EQ(read(blobs()), "<Q>FFFFFF}<P>0ABC}");
}

TEST_F(ProfileIoTest, SsidAndPskLengths) {
    ProfileData p = {};
    std::strcpy(p.ProfileName, "P");
    p.SSIDLength = 5;
    std::memcpy(p.SSID, "ab\0cd", 5);
    p.WPAPSKLength = 80;  // beyond the field: the field's 64 bytes
    std::memset(p.WPAPSK, 'k', 64);
    ASSERT_TRUE(save(p));
    ProfileData loaded = load("P");
    EXPECT_EQ(loaded.SSIDLength, 2u);
    EXPECT_EQ(loaded.WPAPSKLength, 64u);
    write(prof(), "[P]\r\nSSID=Five5\r\n");
    EXPECT_EQ(load("P").SSIDLength, 5u);
    // Values that do not fit their fields are skipped.
    write(prof(), "[P]\r\nSSID=" + std::string(33, 's') + "\r\nWPAPSK=" + std::string(65, 'k') + "\r\nID=" +
                      std::string(128, 'i') + "\r\nWEPKey1=" + std::string(64, 'a') +
                      "\r\nWEPKey2Type=1\r\nWEPKey2=" + std::string(128, 'A') + "\r\n");
    loaded = load("P");
    EXPECT_EQ(loaded.SSIDLength, 0u);
    EXPECT_EQ(loaded.WPAPSKLength, 0u);
    EXPECT_STREQ(loaded.ID, "");
    EXPECT_STREQ(loaded.WEPKey1, "");
    EXPECT_STREQ(loaded.WEPKey2, "");
}

TEST_F(ProfileIoTest, RenameReplacesTheOldSection) {
    ProfileData p = fullRecord();
    std::memset(p.ProfileName, 0, sizeof(p.ProfileName));
    std::strcpy(p.ProfileName, "A");
    ASSERT_TRUE(save(p));
    write(prof(), read(prof()) + "[Other]\r\nAuthMode=2\r\n");
    std::strcpy(p.ProfileName, "B");
    ASSERT_TRUE(save(p, "A"));
    std::vector<std::string> names;
    store->ListProfiles("Wireless", names);
    EXPECT_EQ(names, (std::vector<std::string>{"Other", "B"}));
    EXPECT_EQ(read(blobs()).find("<A>"), std::string::npos);
    EXPECT_NE(read(blobs()).find("<B>"), std::string::npos);
    ProfileData loaded = load("B");
    EXPECT_EQ(std::memcmp(&loaded, &p, sizeof(p)), 0);
}

// A record that cannot be stored as given leaves the files alone; a single
// value that cannot is left out, and the rest of the record is saved.
TEST_F(ProfileIoTest, UnstorableInputRefused) {
    ProfileData p = fullRecord();
    ASSERT_TRUE(save(p));
    const std::string before = read(prof());
    const char *names[] = {"Evil]\r\n[X", "", "A<B", " padded"};
    for (const char *name : names) {
        SCOPED_TRACE(name);
        ProfileData q = p;
        std::strcpy(q.ProfileName, name);
        EXPECT_FALSE(SaveProfileRecord(*store, "Office", &q, kAdapter));
        ProfileData r = {};
        EXPECT_EQ(LoadProfileRecord(*store, &r, name, kAdapter), 0);
    }
    ProfileData unterminated = p;
    std::memset(unterminated.ProfileName, 'n', sizeof(unterminated.ProfileName));
    EXPECT_FALSE(SaveProfileRecord(*store, "Office", &unterminated, kAdapter));
    EXPECT_FALSE(SaveProfileRecord(*store, "Office", &p, "\\\\.\\..\\..\\x"));
    EXPECT_EQ(read(prof()), before);

    ProfileData q = p;
    std::strcpy(q.ServerName, "srv\r\n[Injected]\r\nAuthMode=0");
    ASSERT_TRUE(save(q));
    std::vector<std::string> sections;
    store->ListProfiles("Wireless", sections);
    EXPECT_EQ(sections, std::vector<std::string>{"Office"});
    ProfileData loaded = load("Office");
    EXPECT_STREQ(loaded.ServerName, "");
    EXPECT_EQ(loaded.AuthMode, 6);
}

TEST_F(ProfileIoTest, CurrentProfileName) {
    std::string name = "unchanged";
    EXPECT_EQ(ReadCurrentProfileName(*store, name, kAdapter), 0);
    write(file("_sta"), "[Config]\r\nCurProfile=\r\n");
    EXPECT_EQ(ReadCurrentProfileName(*store, name, kAdapter), 0);
    EXPECT_EQ(name, "unchanged");
    write(file("_sta"), "[Config]\r\nCurProfile=Home Net\r\n");
    EXPECT_EQ(ReadCurrentProfileName(*store, name, kAdapter), 1);
    EXPECT_EQ(name, "Home Net");
    EXPECT_EQ(AdapterBaseName("abcd"), "");
    EXPECT_EQ(AdapterBaseName("abcde"), "e");
    EXPECT_EQ(AdapterBaseName(nullptr), "");
}

}  // namespace

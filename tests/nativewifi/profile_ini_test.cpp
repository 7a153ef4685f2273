// The profile ini store: file names, value encodings and the section-wide
// operations, checked on the files as they lie on the machine.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "nativewifi/profile_data.h"
#include "platform/password_crypt.h"
#include "profile_store_fixture.h"

namespace {

using kvtest::kStoreFolder;

class ProfileIniTest : public kvtest::ProfileStoreTest {
protected:
    std::string readValue(const std::string &path, const char *section, const char *key, DWORD size = 256) {
        std::vector<char> buffer(size + 1, '#');
        store->ReadValue(path, section, key, buffer.data(), size);
        return std::string(buffer.data(), strnlen(buffer.data(), size));
    }
    std::string prof() const { return file("_prof"); }
    std::string blobs() const { return file("_PROFconfigBlob"); }
};

TEST_F(ProfileIniTest, FolderUnderCommonApplicationData) {
    EXPECT_EQ(store->Folder(), kStoreFolder);
    DWORD attributes = GetFileAttributesA("C:\\ProgramData\\Quenta");
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
    // A second store finds the folder there.
    CNativeWiFiProfIni again(0, 1);
    EXPECT_EQ(again.Folder(), kStoreFolder);
}

TEST_F(ProfileIniTest, FolderOnWindowsXp) {
    machine.os.major = 5;
    CNativeWiFiProfIni xp(0, 1);
    EXPECT_EQ(xp.Folder(), "C:\\Documents and Settings\\All Users\\Application Data\\Quenta\\");
}

TEST_F(ProfileIniTest, FileNamesByModelAndKind) {
    const struct {
        LONG model;
        int kind;
        const char *name;
    } rows[] = {
        {0, 0, "QN1100PCI_B_sta"}, {1, 1, "QN1100USB_B_ap"},          {2, 2, "QN16_B_prof"},
        {3, 3, "QN17_B_wsc"},      {4, 4, "QN1300_B_STAconfigBlob"}, {5, 5, "QN1310_B_PROFconfigBlob"},
        {6, 2, "QN1320_B_prof"},   {7, 2, "QN1400_B_prof"},          {8, 2, "QN1410_B_prof"},
        {9, 2, "B_prof"},          {-1, 0, "B_sta"},                 {4, 6, "QN1300_B"},
        {4, -1, "QN1300_B"},
    };
    for (auto &row : rows) {
        SCOPED_TRACE(row.name);
        CNativeWiFiProfIni s(row.model, 1);
        EXPECT_EQ(s.BuildFileName("B", row.kind), std::string(kStoreFolder) + row.name);
    }
}

// A base name is one file-name component: it can neither climb out of the
// folder nor name a device or another drive.
TEST_F(ProfileIniTest, UnsafeBaseNamesNameNoFile) {
    const struct {
        LONG model;
        int kind;
        const char *base;
    } rows[] = {
        {4, 2, "..\\..\\..\\Windows\\evil"}, {4, 2, "a/b"},  {4, 2, "C:evil"}, {4, 2, "x\ty"},
        {4, 2, "a*b"},                       {9, 6, ".."},   {9, 6, ""},       {9, 6, "CON"},
        {9, 6, "lpt1.txt"},                  {9, 6, "name."}, {4, 2, "a|b"},
    };
    for (auto &row : rows) {
        SCOPED_TRACE(row.base);
        CNativeWiFiProfIni s(row.model, 1);
        EXPECT_EQ(s.BuildFileName(row.base, row.kind), "");
        EXPECT_FALSE(s.WriteProfileValue(row.base, row.kind, "P", "AuthMode", "1"));
        EXPECT_FALSE(s.WriteProfileValue(row.base, row.kind, "P", "EapConfigBlob", "00"));
    }
    EXPECT_FALSE(machine.files.exists("C:\\Windows\\evil_prof"));
    // An adapter name of four characters or fewer leaves an empty base name,
    // which still makes a file name with the chip prefix and suffix.
    EXPECT_EQ(store->BuildFileName("", 2), std::string(kStoreFolder) + "QN1300__prof");
}

TEST_F(ProfileIniTest, SsidStoredAsHexadecimal) {
    ASSERT_TRUE(store->WriteValue(prof(), "P", "SSID", "abc", "Wireless", 2));
    EXPECT_EQ(value(prof(), "P", "SSID"), "616263");
    EXPECT_EQ(value(prof(), "P", "SSID_inHex"), "1");
    EXPECT_EQ(readValue(prof(), "P", "SSID"), "abc");
    ASSERT_TRUE(store->WriteValue(prof(), "P", "SSID", "\x05\xe9", "Wireless", 2));
    EXPECT_EQ(value(prof(), "P", "SSID"), "05e9");
    EXPECT_EQ(readValue(prof(), "P", "SSID"), "\x05\xe9");
}

TEST_F(ProfileIniTest, SsidDecodingRules) {
    write(prof(),
          "[Plain]\r\nSSID=616263\r\nDiagnosticSSID=4142\r\n"
          "[Hex]\r\nSSID_inHex=1\r\nSSID=4A4b0043\r\n"
          "[Long]\r\nSSID_inHex=1\r\n"
          "SSID=41414141414141414141414141414141414141414141414141414141414141414242\r\n"
          "[Odd]\r\nSSID_inHex=1\r\nSSID=4142434\r\n"
          "[Bad]\r\nSSID_inHex=1\r\nSSID=zz41\r\n");
    EXPECT_EQ(readValue(prof(), "Plain", "SSID"), "616263");  // no flag: as stored
    EXPECT_EQ(readValue(prof(), "Plain", "DiagnosticSSID"), "AB");
    EXPECT_EQ(readValue(prof(), "Hex", "SSID"), "JK");  // cut at the zero byte
    EXPECT_EQ(readValue(prof(), "Long", "SSID"), std::string(32, 'A'));
    EXPECT_EQ(readValue(prof(), "Odd", "SSID"), "ABC");
    EXPECT_EQ(readValue(prof(), "Bad", "SSID"), "\xef" "A");  // 255 * 16 + 255, kept to 8 bits
}

// EncryptedPassword decides the stored form of every credential: scrambled
// when on, the text itself when off; a store with either setting reads both.
TEST_F(ProfileIniTest, CredentialsStoredPerTheSetting) {
    CPasswordCrypt crypt;
    CNativeWiFiProfIni on(4, 1), off(4, 0), two(4, 2);
    std::vector<std::string> credentialKeys(std::begin(kScrambledProfileKeys), std::end(kScrambledProfileKeys));
    for (const auto &key : credentialKeys) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(off.WriteValue(prof(), "Off", key.c_str(), "Secret=42", "Wireless", 2));
        EXPECT_EQ(value(prof(), "Off", key.c_str()), "Secret=42");
        for (CNativeWiFiProfIni *s : {&on, &two}) {
            ASSERT_TRUE(s->WriteValue(prof(), "On", key.c_str(), "Secret=42", "Wireless", 2));
            std::string stored = value(prof(), "On", key.c_str());
            EXPECT_EQ(stored.find("Secret"), std::string::npos);
            EXPECT_TRUE(crypt.IsEncrypted(stored.c_str()));
        }
        for (CNativeWiFiProfIni *reader : {&on, &off}) {
            char buffer[256] = {};
            reader->ReadValue(prof(), "Off", key.c_str(), buffer, sizeof(buffer));
            EXPECT_STREQ(buffer, "Secret=42");
            reader->ReadValue(prof(), "On", key.c_str(), buffer, sizeof(buffer));
            EXPECT_STREQ(buffer, "Secret=42");
        }
    }
    // The WSC file's network key and PIN are credentials too.
    const std::string wsc = file("_wsc");
    for (const char *key : {"Key", "PinCode"}) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(on.WriteProfileValue("Wireless", 3, "Profile0", key, "12345670"));
        EXPECT_TRUE(crypt.IsEncrypted(value(wsc, "Profile0", key).c_str()));
        EXPECT_EQ(readValue(wsc, "Profile0", key), "12345670");
        ASSERT_TRUE(off.WriteProfileValue("Wireless", 3, "Profile1", key, "12345670"));
        EXPECT_EQ(value(wsc, "Profile1", key), "12345670");
        EXPECT_EQ(readValue(wsc, "Profile1", key), "12345670");
    }
    EXPECT_FALSE(machine.debug.contains("Secret"));
    EXPECT_FALSE(machine.debug.contains("12345670"));
    // Plain text of other programs, also text that merely starts like the
    // scrambled form, reads as it stands.
    write(prof(), "[P]\r\nPassword=plain\r\nWPAPSK=QUnotscrambled\r\n");
    EXPECT_EQ(readValue(prof(), "P", "Password"), "plain");
    EXPECT_EQ(readValue(prof(), "P", "WPAPSK"), "QUnotscrambled");
    // An empty credential stays empty.
    ASSERT_TRUE(store->WriteValue(prof(), "P", "Password", "", "Wireless", 2));
    EXPECT_EQ(value(prof(), "P", "Password"), "");
}

// With the setting off, a credential that the file would not give back as it
// is gets the scrambled form, so that it survives rather than being refused
// or changed.
TEST_F(ProfileIniTest, PlainCredentialsThatTheFileWouldChangeAreScrambled) {
    CPasswordCrypt crypt;
    CHAR looksScrambled[64] = {};
    crypt.Encrypt(reinterpret_cast<const BYTE *>("inner"), 5, looksScrambled, sizeof(looksScrambled));
    CNativeWiFiProfIni off(4, 0);
    const struct {
        const char *name;
        std::string credential;
    } rows[] = {
        {"blank at the start", " pass"},
        {"blank at the end", "pass\t"},
        {"surrounding quotes", "\"pass\""},
        {"surrounding single quotes", "'pass'"},
        {"a line break", "pa\r\nss"},
        {"text in the scrambled form", looksScrambled},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(off.WriteValue(prof(), "P", "WPAPSK", row.credential.c_str(), "Wireless", 2));
        EXPECT_TRUE(crypt.IsEncrypted(value(prof(), "P", "WPAPSK").c_str()));
        EXPECT_EQ(readValue(prof(), "P", "WPAPSK"), row.credential);
    }
    // Inner blanks and quotes come back as they are and stay plain.
    ASSERT_TRUE(off.WriteValue(prof(), "P", "WPAPSK", "a \"b\" c", "Wireless", 2));
    EXPECT_EQ(value(prof(), "P", "WPAPSK"), "a \"b\" c");
}

// A section read whole gives each value as the key-by-key reader does,
// whatever wrote the file: blanks at the ends cut, one pair of surrounding
// quotes of either kind removed.
TEST_F(ProfileIniTest, SectionReadsGiveValuesAsKeyReadsDo) {
    const char *const stored[] = {"  plain  ", "\" dq \"", "' sq '", "''x''", "\"\"", "'", "'a\"", "\"b'"};
    std::string text = "[P]\r\n";
    for (size_t i = 0; i < std::size(stored); ++i)
        text += "ServerName" + std::to_string(i) + "=" + stored[i] + "\r\n";
    write(prof(), text);
    ProfileSectionEntries entries = store->ReadSection(prof(), "P");
    for (size_t i = 0; i < std::size(stored); ++i) {
        const std::string key = "ServerName" + std::to_string(i);
        SCOPED_TRACE(key + " = [" + stored[i] + "]");
        char fromSection[kProfileValueSize] = {};
        store->ReadValue(entries, "P", key.c_str(), fromSection, sizeof(fromSection));
        EXPECT_EQ(std::string(fromSection), value(prof(), "P", key.c_str()));
        EXPECT_EQ(std::string(fromSection), readValue(prof(), "P", key.c_str()));
    }
}

// A scrambled value is more than twice as long as the credential: reading it
// whole keeps long credentials intact.
TEST_F(ProfileIniTest, LongCredentialsSurvive) {
    std::string id(127, 'u'), longest(255, 'p');
    ASSERT_TRUE(store->WriteValue(prof(), "P", "ID", id.c_str(), "Wireless", 2));
    EXPECT_EQ(readValue(prof(), "P", "ID"), id);
    ASSERT_TRUE(store->WriteValue(prof(), "P", "Password", longest.c_str(), "Wireless", 2));
    EXPECT_EQ(readValue(prof(), "P", "Password"), longest);
    EXPECT_EQ(readValue(prof(), "P", "Password", 128), std::string(127, 'p'));
    EXPECT_FALSE(store->WriteValue(prof(), "P", "Password", std::string(256, 'p').c_str(), "Wireless", 2));
}

// Outside text cannot add entries or sections to a file.
TEST_F(ProfileIniTest, InjectionRefused) {
    write(prof(), "[P]\r\nAuthMode=1\r\n");
    const std::string before = read(prof());
    const struct {
        const char *section, *key, *value;
    } rows[] = {
        {"P", "ServerName", "x\r\n[Evil]\r\nAuthMode=9"},
        {"P", "DomainName", "x\nAuthMode=9"},
        {"P", "DomainName", "x\rAuthMode=9"},
        {"P]\r\n[Evil", "AuthMode", "1"},
        {"[Evil]", "AuthMode", "1"},
        {"A<B", "AuthMode", "1"},
        {"A}", "AuthMode", "1"},
        {" P", "AuthMode", "1"},
        {"", "AuthMode", "1"},
        {"P", "Auth\r\nMode", "1"},
        {"P", "Auth=Mode", "1"},
        {"P", "EapConfigBlob", "00}<Evil>41"},
    };
    for (auto &row : rows) {
        SCOPED_TRACE(row.section + std::string(" ") + row.key);
        EXPECT_FALSE(store->WriteValue(prof(), row.section, row.key, row.value, "Wireless", 2));
    }
    EXPECT_EQ(read(prof()), before);
    EXPECT_FALSE(machine.files.exists(blobs()));
    // Brackets inside a value are harmless and kept.
    ASSERT_TRUE(store->WriteValue(prof(), "P", "ServerName", "[x]", "Wireless", 2));
    EXPECT_EQ(readValue(prof(), "P", "ServerName"), "[x]");
}

TEST_F(ProfileIniTest, BlobBlocks) {
    ASSERT_TRUE(store->WriteProfileValue("Wireless", 5, "A", "EapConfigBlob", "0102"));
    ASSERT_TRUE(store->WriteProfileValue("Wireless", 5, "B", "EapConfigBlob", "AABBCC"));
    EXPECT_EQ(read(blobs()), "<A>0102}<B>AABBCC}");
    // Rewriting a profile's blob moves it to the end, never twice.
    ASSERT_TRUE(store->WriteProfileValue("Wireless", 5, "A", "EapConfigBlob", "FF"));
    EXPECT_EQ(read(blobs()), "<B>AABBCC}<A>FF}");
    EXPECT_EQ(readValue(blobs(), "B", "EapConfigBlob", 6), "AABBCC");
    EXPECT_EQ(readValue(blobs(), "B", "EapConfigBlob", 4), "AABB");
    // Fewer bytes than asked, or no such block: nothing copied.
    EXPECT_EQ(readValue(blobs(), "A", "EapConfigBlob", 3), "FF}");
    EXPECT_EQ(readValue(blobs(), "A", "EapConfigBlob", 4), "####");
    EXPECT_EQ(readValue(blobs(), "C", "EapConfigBlob", 2), "##");
    // Other kinds replace the whole file.
    ASSERT_TRUE(store->WriteProfileValue("Wireless", 4, "Config", "EapConfigBlob", "01"));
    ASSERT_TRUE(store->WriteProfileValue("Wireless", 4, "Config", "EapConfigBlob", "02"));
    EXPECT_EQ(read(file("_STAconfigBlob")), "<Config>02}");
}

TEST_F(ProfileIniTest, RemoveBlob) {
    EXPECT_EQ(store->RemoveBlob("Wireless", "A"), 0);  // no file
    write(blobs(), "<A>01}<AB>02}<a>03}");
    EXPECT_EQ(store->RemoveBlob("Wireless", "a"), 1);
    EXPECT_EQ(read(blobs()), "<A>01}<AB>02}");
    EXPECT_EQ(store->RemoveBlob("Wireless", "X"), 1);
    EXPECT_EQ(read(blobs()), "<A>01}<AB>02}");
    // A damaged block without its "}" runs to the end of the file.
    write(blobs(), "<A>01}<B>0203");
    EXPECT_EQ(store->RemoveBlob("Wireless", "B"), 1);
    EXPECT_EQ(read(blobs()), "<A>01}");
}

TEST_F(ProfileIniTest, BlankProfileKeepsTheBlobKeys) {
    write(prof(), "[P]\r\nEapConfigBlobLen=2\r\nAuthMode=4\r\n");
    store->BlankProfile("Wireless", "P");
    EXPECT_EQ(value(prof(), "P", "EapConfigBlobLen"), "2");
    EXPECT_EQ(value(prof(), "P", "EapConfigBlob"), "<absent>");
    EXPECT_EQ(value(prof(), "P", "AuthMode"), "");
    EXPECT_EQ(value(prof(), "P", "SSID"), "");
    EXPECT_EQ(value(prof(), "P", "SSID_inHex"), "1");
    EXPECT_EQ(value(prof(), "P", "Password"), "");
    EXPECT_EQ(value(prof(), "P", "TransmitSetting"), "");
}

TEST_F(ProfileIniTest, DeleteProfile) {
    EXPECT_EQ(store->DeleteProfile("Wireless", "A"), 0);  // no file
    // The section goes whatever its letter case; its blob only when the
    // marker matches exactly. The last line of the file lacks its line end.
    write(prof(), "[A]\r\nk=1\r\n[Home]\r\nk=2\r\n[B]\r\nk=3");
    write(blobs(), "<Home>01}<home>02}");
    EXPECT_EQ(store->DeleteProfile("Wireless", "home"), 1);
    EXPECT_EQ(read(prof()), "[A]\r\nk=1\r\n[B]\r\nk=3\r\n");
    EXPECT_EQ(read(blobs()), "<Home>01}");
    // No blob file: still deleted.
    machine.files.remove(blobs());
    EXPECT_EQ(store->DeleteProfile("Wireless", "B"), 1);
    EXPECT_EQ(read(prof()), "[A]\r\nk=1\r\n");
    // A damaged file that holds the section twice loses both.
    write(prof(), "[A]\r\nk=1\r\n[C]\r\nk=2\r\n[a]\r\nk=3\r\n");
    EXPECT_EQ(store->DeleteProfile("Wireless", "A"), 1);
    EXPECT_EQ(read(prof()), "[C]\r\nk=2\r\n");
    EXPECT_EQ(store->DeleteProfile("Wireless", "C"), 1);
    EXPECT_EQ(read(prof()), "");
    EXPECT_TRUE(machine.files.exists(prof()));
}

TEST_F(ProfileIniTest, ListAndExists) {
    write(prof(), "[Home]\r\nk=1\r\n[Office]\r\nk=2\r\n");
    std::vector<std::string> names;
    store->ListProfiles("Wireless", names);
    EXPECT_EQ(names, (std::vector<std::string>{"Home", "Office"}));
    EXPECT_EQ(store->ProfileExists("Wireless", "Office"), 1);
    EXPECT_EQ(store->ProfileExists("Wireless", "office"), 0);  // exact
    store->ListProfiles("Other", names);
    EXPECT_TRUE(names.empty());
}

TEST_F(ProfileIniTest, CopyProfileToConfig) {
    ASSERT_TRUE(store->WriteProfileValue("Wireless", 2, "Home", "SSID", "Net"));
    ASSERT_TRUE(store->WriteProfileValue("Wireless", 2, "Home", "WPAPSK", "passphrase"));
    ASSERT_TRUE(store->WriteProfileValue("Wireless", 2, "Home", "EapConfigBlobLen", "2"));
    ASSERT_TRUE(store->WriteProfileValue("Wireless", 5, "Home", "EapConfigBlob", "0AFF"));
    store->CopyProfileToConfig("Wireless", "Home");
    std::string sta = file("_sta");
    EXPECT_EQ(readValue(sta, "Config", "SSID"), "Net");
    EXPECT_EQ(readValue(sta, "Config", "WPAPSK"), "passphrase");
    EXPECT_EQ(value(sta, "Config", "WPAPSK").find("passphrase"), std::string::npos);
    EXPECT_EQ(value(sta, "Config", "AuthMode"), "");  // absent keys written empty
    EXPECT_EQ(value(sta, "Config", "EapConfigBlobLen"), "2");
    EXPECT_EQ(read(file("_STAconfigBlob")), "<Config>0AFF}");
}

TEST_F(ProfileIniTest, ExportAndImport) {
    ASSERT_TRUE(store->WriteProfileValue("Wireless", 2, "Home", "SSID", "Net"));
    ASSERT_TRUE(store->WriteProfileValue("Wireless", 2, "Home", "Password", "pw"));
    ASSERT_TRUE(store->WriteProfileValue("Wireless", 2, "Home", "EapConfigBlobLen", "1"));
    ASSERT_TRUE(store->WriteProfileValue("Wireless", 5, "Home", "EapConfigBlob", "7F"));
    const std::string exchange = "C:\\Users\\me\\home.prf";
    write(exchange, "");
    store->ExportProfile("Wireless", "Home", exchange.c_str());
    std::string text = read(exchange);
    EXPECT_EQ(text.rfind("[Home]\r\n", 0), 0u);
    EXPECT_NE(text.find("<Home_ConfigBlob>7F}"), std::string::npos);
    EXPECT_EQ(text.find("pw"), std::string::npos);
    EXPECT_EQ(text.find("ActiveTime"), std::string::npos);

    EXPECT_EQ(store->ImportProfile("Wireless", exchange.c_str()), -16);  // name taken
    ASSERT_EQ(store->DeleteProfile("Wireless", "Home"), 1);
    EXPECT_EQ(read(blobs()), "");
    EXPECT_EQ(store->ImportProfile("Wireless", exchange.c_str()), 1);
    EXPECT_EQ(readValue(prof(), "Home", "SSID"), "Net");
    EXPECT_EQ(readValue(prof(), "Home", "Password"), "pw");
    EXPECT_EQ(read(blobs()), "<Home>7F}");
}

// The exchange file's blob marker is the profile's name and "_ConfigBlob";
// a stored profile of that name keeps its own blob when another is exported.
TEST_F(ProfileIniTest, ExportLeavesTheStoresBlobFileAlone) {
    for (const char *name : {"Home", "Home_ConfigBlob"}) {
        ASSERT_TRUE(store->WriteProfileValue("Wireless", 2, name, "EapConfigBlobLen", "1"));
        ASSERT_TRUE(store->WriteProfileValue("Wireless", 5, name, "EapConfigBlob", name[4] ? "AA" : "7F"));
    }
    const std::string before = read(blobs());
    ASSERT_EQ(before, "<Home>7F}<Home_ConfigBlob>AA}");
    const std::string exchange = "C:\\Users\\me\\home.prf";
    write(exchange, "");
    store->ExportProfile("Wireless", "Home", exchange.c_str());
    EXPECT_EQ(read(blobs()), before);
    const std::string text = read(exchange);
    EXPECT_EQ(text.substr(text.size() - 22), "\r\n<Home_ConfigBlob>7F}");
}

TEST_F(ProfileIniTest, ImportChecks) {
    const std::string exchange = "C:\\Users\\me\\x.prf";
    EXPECT_EQ(store->ImportProfile("Wireless", exchange.c_str()), -15);  // no file
    write(exchange, "[A]\r\nk=1\r\n[B]\r\nk=2\r\n");
    EXPECT_EQ(store->ImportProfile("Wireless", exchange.c_str()), -14);
    write(exchange, "[A<B>]\r\nAuthMode=1\r\n");
    EXPECT_EQ(store->ImportProfile("Wireless", exchange.c_str()), -15);
    // No blob length: no blob, the blob file as it was. A name that differs
    // only in case passes the check and lands in the stored section.
    write(prof(), "[Home]\r\nAuthMode=1\r\n");
    write(blobs(), "<Home>01}");
    write(exchange, "[HOME]\r\nAuthMode=4\r\n");
    EXPECT_EQ(store->ImportProfile("Wireless", exchange.c_str()), 1);
    EXPECT_EQ(value(prof(), "Home", "AuthMode"), "4");
    EXPECT_EQ(read(blobs()), "<Home>01}");
    // A blob text that is not hexadecimal is not taken over.
    machine.files.remove(prof());
    write(exchange, "[N]\r\nEapConfigBlobLen=2\r\n<N_ConfigBlob>0}<X>}");
    EXPECT_EQ(store->ImportProfile("Wireless", exchange.c_str()), 1);
    EXPECT_EQ(read(blobs()), "<Home>01}");
    // Lengths the blob buffers cannot hold are refused.
    write(exchange, "[M]\r\nEapConfigBlobLen=4000\r\n<M_ConfigBlob>00}");
    EXPECT_EQ(store->ImportProfile("Wireless", exchange.c_str()), 1);
    EXPECT_EQ(read(blobs()), "<Home>01}");
}

TEST(ProfileNumberTest, LeadingNumberRule) {
    const struct {
        const char *text;
        LONG value;
    } rows[] = {{"42", 42}, {"  -7x", -7}, {"+3", 3}, {"x1", 0}, {"", 0}, {"4294967297", 1}, {"\t12 3", 12}};
    for (auto &row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(ParseProfileNumber(row.text), row.value);
    }
}

}  // namespace

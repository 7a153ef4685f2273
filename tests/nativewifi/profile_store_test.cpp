// The profile store as a whole, through the profile manager: stores of
// thousands of profiles, file writes failing in turn, and texts of every
// form in every text field, each read back through the library's readers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "nativewifi/profile_mgr.h"
#include "profile_store_fixture.h"

namespace {

// "QN1300_" + this adapter's name without its first four characters.
constexpr char kAdapter[] = "\\\\.\\Wireless";
constexpr char kExchange[] = "C:\\Users\\me\\office.prof";

class ProfileStore : public kvtest::ProfileStoreTest {
protected:
    void SetUp() override {
        ProfileStoreTest::SetUp();
        store.reset();  // the manager owns its own
    }
    static ProfileData record(const char *name, const char *ssid, ULONG blobLength = 0) {
        ProfileData p = {};
        std::strcpy(p.ProfileName, name);
        p.SSIDLength = static_cast<ULONG>(std::strlen(ssid));
        std::memcpy(p.SSID, ssid, p.SSIDLength);
        p.NetworkType = 1;
        p.Channel = 2437000;   // as loading gives them back
        p.FragThresh = 2346;
        p.AuthMode = 6;
        p.CipherMode = 6;
        p.Use8021X = 1;
        std::strcpy(p.ID, "user");
        std::strcpy(p.Password, "secret");
        p.CCX2Control = 3;
        p.IDMode = 2;
        p.EapConfigBlobLen = blobLength;
        for (ULONG i = 0; i < blobLength; ++i) p.EapConfigBlob[i] = static_cast<BYTE>(i * 37 + name[0]);
        return p;
    }
    ProfileData load(const std::string &name) {
        ProfileData p = {};
        EXPECT_EQ(mgr->ReadProfileData(&p, name, 0, kAdapter), 1);
        return p;
    }
    static bool same(const ProfileData &a, const ProfileData &b) { return std::memcmp(&a, &b, sizeof(a)) == 0; }
    std::vector<std::string> names() {
        std::vector<std::string> out;
        LONG count = 0;
        mgr->EnumerateProfiles(nullptr, &count, 0, kAdapter);
        std::vector<ProfileData> records(static_cast<size_t>(count));
        mgr->EnumerateProfiles(records.data(), &count, 0, kAdapter);
        for (auto &r : records) out.emplace_back(r.ProfileName);
        return out;
    }
    // Every stored profile as the reader loads it.
    std::map<std::string, ProfileData> loadAll() {
        std::map<std::string, ProfileData> out;
        for (auto &name : names()) out[name] = load(name);
        return out;
    }
    void remakeManager(LONG encryptedPassword) { mgr = std::make_unique<CNativeWiFiProfMgr>(4, encryptedPassword, nullptr); }

    std::unique_ptr<CNativeWiFiProfMgr> mgr = std::make_unique<CNativeWiFiProfMgr>(4, 1, nullptr);
};

// ---------------------------------------------------------------- long lists

// Names of 120 characters, each unlike the others from its first characters
// on, so that a cut name names no profile.
std::string LongName(int i) {
    char head[16];
    std::snprintf(head, sizeof(head), "P%05d-", i);
    return head + std::string(120 - std::strlen(head), static_cast<char>('a' + i % 26));
}

TEST_F(ProfileStore, AStoreOf5000LongNamesListsFindsDeletesAndGuardsEveryProfile) {
    constexpr int kCount = 5000;
    std::string text;
    for (int i = 0; i < kCount; ++i) text += "[" + LongName(i) + "]\r\nAuthMode=7\r\nSSID=6e6574\r\nSSID_inHex=1\r\n";
    write(file("_prof"), text);

    std::vector<std::string> listed = names();
    ASSERT_EQ(listed.size(), static_cast<size_t>(kCount));
    for (int i = 0; i < kCount; ++i) ASSERT_EQ(listed[i], LongName(i)) << i;
    for (int i : {0, 271, 2800, kCount - 1}) EXPECT_EQ(mgr->ProfileExists(LongName(i).c_str(), 0, kAdapter), 1) << i;
    EXPECT_EQ(mgr->ProfileExists(LongName(kCount - 1).substr(0, 96).c_str(), 0, kAdapter), 0);

    // A profile of a taken name is not imported over the stored one.
    write(kExchange, "[" + LongName(kCount - 1) + "]\r\nAuthMode=1\r\n");
    EXPECT_EQ(mgr->ImportProfile(kExchange, 0, kAdapter), -16);
    EXPECT_EQ(load(LongName(kCount - 1)).AuthMode, 7);

    for (int i : {kCount - 1, 4000, 3}) {
        EXPECT_EQ(mgr->DeleteProfile(LongName(i).c_str(), 0, kAdapter), 1) << i;
        EXPECT_EQ(mgr->ProfileExists(LongName(i).c_str(), 0, kAdapter), 0) << i;
    }
    EXPECT_EQ(names().size(), static_cast<size_t>(kCount - 3));
}

// Around the first buffer's size the list just fits, fits exactly (the
// answer then equals that of a cut list) or is cut by a byte or two.
TEST_F(ProfileStore, SectionListsAroundTheFirstBufferSizeComeBackWhole) {
    CNativeWiFiProfIni ini(4, 1);
    for (size_t listBytes : {32764u, 32765u, 32766u, 32767u, 32768u, 65534u}) {
        SCOPED_TRACE(listBytes);
        // Names of 99 characters and their NULs, the last one making up the rest.
        std::vector<std::string> expected;
        std::string text;
        for (size_t used = 0; used < listBytes;) {
            size_t rest = listBytes - used;
            size_t length = rest >= 200 ? 99 : rest - 1;
            char head[16];
            std::snprintf(head, sizeof(head), "N%05zu", expected.size());
            expected.push_back(head + std::string(length - std::strlen(head), 'n'));
            text += "[" + expected.back() + "]\r\n";
            used += length + 1;
        }
        write(file("_prof"), text);
        std::vector<std::string> listed;
        ini.ListProfiles("Wireless", listed);
        EXPECT_EQ(listed, expected);
    }
}

// ---------------------------------------------------------------- failing writes

// The store's files, byte for byte, and any file a replacement left behind.
std::map<std::string, std::string> StoreFiles(const sim::Machine &machine, const std::vector<std::string> &paths) {
    std::map<std::string, std::string> out;
    for (auto &p : paths) out[p] = machine.files.exists(p) ? machine.files.read(p) : "<absent>";
    return out;
}

bool LeftoverReplacement(const sim::Machine &machine) {
    for (const char *folder : {"C:\\ProgramData\\Quenta", "C:\\Users\\me"}) {
        std::filesystem::path host;
        if (!machine.files.map(folder, host)) continue;
        std::error_code ec;
        for (auto &entry : std::filesystem::directory_iterator(host, ec))
            if (entry.path().string().find("~new") != std::string::npos) return true;
    }
    return false;
}

TEST_F(ProfileStore, AWriteFailingAtEachStepLosesNothingAndIsReported) {
    const std::vector<std::string> paths = {file("_prof"), file("_PROFconfigBlob"), kExchange};
    for (const ProfileData &p : {record("Alpha", "alpha", 40), record("Beta", "beta", 12), record("Gamma", "gamma")})
        ASSERT_TRUE(mgr->SaveProfile(p.ProfileName, &p, 0, kAdapter));
    write(kExchange, "an earlier export");
    const auto arranged = StoreFiles(machine, paths);
    // The same bytes each time (credentials are scrambled afresh on every write).
    auto arrange = [&] {
        for (auto &[path, bytes] : arranged) {
            if (bytes == "<absent>") machine.files.remove(path);
            else write(path, bytes);
        }
    };
    ProfileData changed = record("Alpha", "alpha-2", 60);
    ProfileData renamed = record("Delta", "alpha", 40);
    ProfileData caseRenamed = record("ALPHA", "alpha", 40);
    ProfileData gammaWithBlob = record("Gamma", "gamma", 8);
    const std::string importFile = "C:\\Users\\me\\epsilon.prof";
    const struct {
        const char *name;
        std::function<bool()> run;  // true when the operation reports success
        bool bytesKept;             // the files stay byte for byte (else: as the readers see them)
    } rows[] = {
        {"save under the same name",
         [&] { return mgr->SaveProfile("Alpha", &changed, 0, kAdapter) != FALSE; }, true},
        {"save adding a blob", [&] { return mgr->SaveProfile("Gamma", &gammaWithBlob, 0, kAdapter) != FALSE; }, true},
        {"rename", [&] { return mgr->SaveProfile("Alpha", &renamed, 0, kAdapter) != FALSE; }, false},
        {"rename in letter case", [&] { return mgr->SaveProfile("Alpha", &caseRenamed, 0, kAdapter) != FALSE; },
         false},
        {"add", [&] {
             ProfileData p = record("Zeta", "zeta", 20);
             return mgr->SaveProfile("Zeta", &p, 0, kAdapter) != FALSE;
         }, true},
        {"delete with a blob", [&] { return mgr->DeleteProfile("Beta", 0, kAdapter) == 1; }, true},
        {"delete without a blob", [&] { return mgr->DeleteProfile("Gamma", 0, kAdapter) == 1; }, true},
        {"export", [&] { return mgr->ExportProfile("Alpha", kExchange, 0, kAdapter) != FALSE; }, true},
        {"import", [&] { return mgr->ImportProfile(importFile.c_str(), 0, kAdapter) == 1; }, true},
    };
    // The import's exchange file, made by an export of a profile since gone.
    ProfileData epsilon = record("Epsilon", "eps", 30);
    ASSERT_TRUE(mgr->SaveProfile("Epsilon", &epsilon, 0, kAdapter));
    ASSERT_TRUE(mgr->ExportProfile("Epsilon", importFile.c_str(), 0, kAdapter));

    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        arrange();
        const auto files = StoreFiles(machine, paths);
        const auto profiles = loadAll();
        const unsigned before = machine.files.writesSeen;
        ASSERT_TRUE(row.run());
        const unsigned writes = machine.files.writesSeen - before;
        ASSERT_GT(writes, 0u);
        for (unsigned k = 1; k <= writes; ++k) {
            SCOPED_TRACE("write " + std::to_string(k) + " of " + std::to_string(writes) + " fails");
            arrange();
            machine.files.failWriteAt = machine.files.writesSeen + k;
            EXPECT_FALSE(row.run());
            machine.files.failWriteAt = 0;
            if (row.bytesKept) EXPECT_EQ(StoreFiles(machine, paths), files);
            EXPECT_FALSE(LeftoverReplacement(machine));
            auto now = loadAll();
            ASSERT_EQ(now.size(), profiles.size());
            for (auto &[name, p] : profiles) {
                ASSERT_EQ(now.count(name), 1u) << name;
                EXPECT_TRUE(same(now[name], p)) << name;
            }
            EXPECT_EQ(machine.files.read(kExchange), "an earlier export");
        }
    }
}

TEST_F(ProfileStore, ASaveUnderItsOwnNameRewritesTheProfileFileOnce) {
    ProfileData a = record("Alpha", "alpha", 40), b = record("Beta", "beta");
    ASSERT_TRUE(mgr->SaveProfile("Alpha", &a, 0, kAdapter));
    ASSERT_TRUE(mgr->SaveProfile("Beta", &b, 0, kAdapter));
    for (ProfileData *p : {&a, &b}) {
        SCOPED_TRACE(p->ProfileName);
        p->AuthMode = 7;
        const long profileBefore = machine.files.rewrites(file("_prof"));
        const long blobsBefore = machine.files.rewrites(file("_PROFconfigBlob"));
        ASSERT_TRUE(mgr->SaveProfile(p->ProfileName, p, 0, kAdapter));
        EXPECT_EQ(machine.files.rewrites(file("_prof")) - profileBefore, 1);
        // The blob did not change: its file is not touched.
        EXPECT_EQ(machine.files.rewrites(file("_PROFconfigBlob")) - blobsBefore, 0);
        EXPECT_TRUE(same(load(p->ProfileName), *p));
    }
}

// ---------------------------------------------------------------- odd texts

TEST_F(ProfileStore, TextsOfEveryFormComeBackExactlyThroughSaveExportImportAndTheConfigCopy) {
    const std::string odd[] = {
        "  two blanks before", "two blanks after  ", " both ", "\ttab\t", "\"quoted\"", "'single'", "\"\"", "''",
        "\"", "'", "\" blanks inside quotes \"", "\"\" \"\"", "a=b=c", ";not a comment", "[not a header]", "#hash",
        "   ", "x\"", "\"x", "caf\xe9 \xfc", "<Home>7F}", "back\\slash\\",
    };
    struct Field {
        const char *key;
        size_t offset, size;
        bool credential;
    };
    const Field fields[] = {
        {"ServerName", offsetof(ProfileData, ServerName), kProfileCredentialSize, false},
        {"DomainName", offsetof(ProfileData, DomainName), kProfileCredentialSize, false},
        {"PACFilePath", offsetof(ProfileData, PACFilePath), kProfilePathSize, false},
        {"ID", offsetof(ProfileData, ID), kProfileCredentialSize, true},
        {"Password", offsetof(ProfileData, Password), kProfileCredentialSize, true},
        {"WEPKey1", offsetof(ProfileData, WEPKey1), kProfileWepKeySize, true},
    };
    write(kExchange, "");  // its folder
    for (LONG encrypted : {1, 0}) {
        remakeManager(encrypted);
        for (const Field &field : fields) {
            // The odd forms, and the longest text the field holds with blanks at both ends.
            std::vector<std::string> texts(std::begin(odd), std::end(odd));
            texts.push_back(" " + std::string(field.size - 3, 'L') + " ");
            for (const std::string &text : texts) {
                SCOPED_TRACE(std::string(field.key) + " [" + text + "] EncryptedPassword " + std::to_string(encrypted));
                ProfileData p = record("Odd", "odd");
                p.WPAPSKLength = static_cast<ULONG>(std::min<size_t>(text.size(), kProfilePskSize));
                std::memcpy(p.WPAPSK, text.data(), p.WPAPSKLength);
                std::memset(reinterpret_cast<char *>(&p) + field.offset, 0, field.size);
                std::memcpy(reinterpret_cast<char *>(&p) + field.offset, text.c_str(), text.size() + 1);
                ASSERT_TRUE(mgr->SaveProfile("Odd", &p, 0, kAdapter));
                EXPECT_TRUE(same(load("Odd"), p)) << "save and load";
                // Readers of the file that know nothing of the store read the
                // plain texts too (a credential may be stored scrambled).
                if (!field.credential)
                    EXPECT_EQ(value(file("_prof"), "Odd", field.key), text) << "GetPrivateProfileStringA";

                mgr->SetCurrentProfile("Odd", 0, kAdapter);
                CNativeWiFiProfIni reader(4, encrypted);
                char copied[kProfileValueSize] = {};
                reader.ReadProfileValue("Wireless", kStationFile, "Config", field.key, copied, sizeof(copied));
                EXPECT_EQ(std::string(copied), text) << "the copy in \"Config\"";

                machine.files.remove(kExchange);
                ASSERT_TRUE(mgr->ExportProfile("Odd", kExchange, 0, kAdapter));
                ASSERT_EQ(mgr->DeleteProfile("Odd", 0, kAdapter), 1);
                ASSERT_EQ(mgr->ImportProfile(kExchange, 0, kAdapter), 1);
                EXPECT_TRUE(same(load("Odd"), p)) << "export and import";
            }
        }
    }
}

}  // namespace

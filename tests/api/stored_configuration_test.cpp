// The caller's stored configuration through the exports on XP, Windows 7 and
// Windows 7 64-bit: what a preparation of the defaults may never replace,
// what the writers do when the access point holds no adapter, and the
// stored secrets and texts read back through the library's own readers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/exports.h"
#include "api/exports_ap.h"
#include "api/exports_defaults.h"
#include "api/exports_settings.h"
#include "api/exports_store.h"
#include "child_rig.h"
#include "tests/softap/set_config_records.h"

using kvtest::Generation;
using kvtest::Rig;

namespace {

#define EXP(name) KV_EXPORT(*r.lib, name)

struct System {
    const char *name;
    Generation generation;
    bool amd64;
};
const System kSystems[] = {
    {"XP", Generation::Xp, false}, {"Windows 7", Generation::Seven, false}, {"Windows 7 64-bit", Generation::Seven, true}};

// A machine of the system with the library loaded, initialised and the
// adapter selected.
std::unique_ptr<Rig> broughtUp(const System &s) {
    auto r = std::make_unique<Rig>(s.generation);
    r->machine.setArchitecture(s.amd64);
    std::string fault = r->bringUp();
    EXPECT_EQ(fault, "");
    return r;
}

// The caller's own configuration: what no defaults may replace.
pApConfigData callersConfig() {
    pApConfigData c = kvtest::setconfig::wpa2PskConfig();
    kvtest::setconfig::setSsid(c, "Caller");
    std::memset(c.dataDlgAuthSecu.chPSKKey, 0, sizeof c.dataDlgAuthSecu.chPSKKey);
    std::strcpy(c.dataDlgAuthSecu.chPSKKey, "callerpass");
    c.dataDlgAuthSecu.nPSKKeyLen = 10;
    return c;
}

std::string apDefaultOf(Rig &r) { return r.adapter.classKey() + "\\ApDefault"; }

// A text value of HKLM through the library's reader (plain also when stored
// scrambled).
std::string readBack(Rig &r, std::string key, const char *name) {
    if (key.rfind("HKLM\\", 0) == 0) key = key.substr(5);
    char data[257] = {};
    DWORD type = 0, length = sizeof(data) - 1;
    if (EXP(KOVA_ReadRegValue)(HKEY_LOCAL_MACHINE, key.c_str(), name, &type, reinterpret_cast<LPBYTE>(data),
                               &length) != 1)
        return "(does not read)";
    return std::string(data, strnlen(data, length));
}

// The SSID and passphrase the caller stored, in both keys, through the
// library's readers.
void expectCallersSettings(Rig &r) {
    for (const std::string &key : {apDefaultOf(r), r.adapter.classKey()}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(readBack(r, key, "SSID"), "Caller");
        EXPECT_EQ(readBack(r, key, "WPAPSK"), "callerpass");
    }
    pApConfigData back{};
    ASSERT_EQ(EXP(KOVA_ReadConfigData)(&back), 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(back.SSID.Ssid), back.SSID.SsidLength), "Caller");
    EXPECT_EQ(std::string(back.dataDlgAuthSecu.chPSKKey, back.dataDlgAuthSecu.nPSKKeyLen), "callerpass");
}

// A preparation that stopped partway (an 802.11n adapter without
// "TransmitSetting") is over once the caller stores a configuration: its
// bookkeeping reaches no copy, and the next switch keeps the caller's values.
TEST(StoredConfiguration, APreparationThatStoppedNeverReplacesTheCallersConfiguration) {
    for (const System &s : kSystems) {
        SCOPED_TRACE(s.name);
        auto rig = broughtUp(s);
        Rig &r = *rig;
        r.machine.registry.find(r.adapter.classKey())->eraseValue("TransmitSetting");
        ASSERT_EQ(EXP(KOVA_InitAPSettings)(), -5);
        EXP(KOVA_WriteandSetConfigData)(callersConfig(), ApOidRecords{});
        for (const std::string &key : {apDefaultOf(r), r.adapter.classKey()}) {
            EXPECT_FALSE(r.machine.registry.value(key, "PreparationPending").has_value()) << key;
            EXPECT_FALSE(r.machine.registry.find(key + "\\PreparationPending")) << key;
        }
        EXPECT_EQ(EXP(KOVA_InitAPSettings)(), 1);
        expectCallersSettings(r);
        EXPECT_EQ(EXP(KOVA_InitAPSettings)(), 1);
        expectCallersSettings(r);
    }
}

// Whichever write of the store fails, the removal of the preparation's mark
// among them, what the store left in ApDefault is what the next switch
// keeps: the defaults file never replaces a value the caller stored.
TEST(StoredConfiguration, AStoreWithAFailingWriteLeavesNothingForThePreparationToReplace) {
    for (const System &s : kSystems) {
        SCOPED_TRACE(s.name);
        bool markKept = false;
        for (unsigned n = 1;; ++n) {
            SCOPED_TRACE(testing::Message() << "write " << n);
            auto rig = broughtUp(s);
            Rig &r = *rig;
            r.machine.registry.find(r.adapter.classKey())->eraseValue("TransmitSetting");
            ASSERT_EQ(EXP(KOVA_InitAPSettings)(), -5);
            sim::Registry &registry = r.machine.registry;
            const unsigned before = registry.writesSeen;
            registry.failWriteAt = before + n;
            EXP(KOVA_WriteandSetConfigData)(callersConfig(), ApOidRecords{});
            registry.failWriteAt = 0;
            if (registry.writesSeen - before < n) break;
            if (registry.find(apDefaultOf(r) + "\\PreparationPending")) markKept = true;
            const std::string ssid = readBack(r, apDefaultOf(r), "SSID");
            const std::string psk = readBack(r, apDefaultOf(r), "WPAPSK");
            EXP(KOVA_InitAPSettings)();
            EXPECT_EQ(readBack(r, apDefaultOf(r), "SSID"), ssid);
            EXPECT_EQ(readBack(r, apDefaultOf(r), "WPAPSK"), psk);
        }
        EXPECT_TRUE(markKept) << "no run failed the removal of the mark";
    }
}

// ApDefault is missing only when it does not exist: a stored configuration
// that cannot be looked at fails the switch and stays as it is.
TEST(StoredConfiguration, AnApDefaultThatCannotBeLookedAtIsNotPreparedAgain) {
    const struct {
        unsigned failingRead;  // of the switch: the open, the value count, the mark
        LONG result;
        const char *line;
    } rows[] = {{1, -4, "ApDefault does not open (5)"},
                {2, -5, "ApDefault cannot be looked at (5)"},
                {3, -5, "ApDefault cannot be looked at (5)"}};
    for (const System &s : kSystems) {
        for (const auto &row : rows) {
            SCOPED_TRACE(testing::Message() << s.name << ", read " << row.failingRead);
            auto rig = broughtUp(s);
            Rig &r = *rig;
            ASSERT_EQ(EXP(KOVA_InitAPSettings)(), 1);
            EXP(KOVA_WriteandSetConfigData)(callersConfig(), ApOidRecords{});
            const auto before = r.machine.registry.find(apDefaultOf(r))->values;
            sim::Registry &registry = r.machine.registry;
            registry.failReadAt = registry.readsSeen + row.failingRead;
            EXPECT_EQ(EXP(KOVA_InitAPSettings)(), row.result);
            registry.failReadAt = 0;
            EXPECT_TRUE(r.machine.debug.contains(row.line));
            const auto after = r.machine.registry.find(apDefaultOf(r))->values;
            ASSERT_EQ(after.size(), before.size());
            for (size_t i = 0; i < after.size(); ++i) {
                EXPECT_EQ(after[i].name, before[i].name);
                EXPECT_EQ(after[i].data, before[i].data) << after[i].name;
            }
            expectCallersSettings(r);
        }
    }
}

// After another KOVA_Initial the new access-point object holds no adapter:
// its writers refuse with the guard's failure value and a log line, and
// nothing is written into the network class key itself. The selection in
// the global state survives for the exports that use only its device.
TEST(StoredConfiguration, WritersRefuseWhileTheAccessPointHoldsNoAdapter) {
    for (const System &s : kSystems) {
        SCOPED_TRACE(s.name);
        auto rig = broughtUp(s);
        Rig &r = *rig;
        ASSERT_EQ(r.initial(), 1);
        const std::string classKey = r.adapter.classKey();
        const std::string classRoot = classKey.substr(0, classKey.rfind('\\'));
        const size_t rootValues = r.machine.registry.find(classRoot)->values.size();
        r.machine.debug.clear();

        EXP(KOVA_WriteandSetConfigData)(callersConfig(), ApOidRecords{});
        EXPECT_EQ(EXP(KOVA_WriteAccessPolicy)(1), 0);
        EXPECT_EQ(EXP(KOVA_WriteAccessList)("00-11-22-33-44-55", 18), 0);
        EXP(KOVA_WriteBACap)(0x1234);
        EXPECT_EQ(EXP(KOVA_SetOPMode)(1), 0);
        EXPECT_EQ(EXP(KOVA_InitAPSettings)(), -9);
        EXP(KOVA_RestoreStationSetting)();
        pApConfigData c{};
        EXPECT_EQ(EXP(KOVA_ReadConfigData)(&c), 0);

        EXPECT_EQ(r.machine.registry.find(classRoot)->values.size(), rootValues);
        EXPECT_FALSE(r.machine.registry.find(classRoot + "\\ApDefault"));
        EXPECT_FALSE(r.machine.registry.find(apDefaultOf(r))) << "the adapter's own key is not written either";
        EXPECT_TRUE(r.machine.debug.contains("the access point holds no adapter"));
        BYTE mac[6] = {};
        EXPECT_EQ(EXP(KOVA_GetMacAddrs)(mac), 1) << "the selection's device still answers";

        ASSERT_EQ(r.select(), 1);
        EXPECT_EQ(EXP(KOVA_WriteAccessPolicy)(1), 1);
        EXPECT_EQ(r.machine.registry.stringValue(apDefaultOf(r), "AccessControlPolicy"), "1");
    }
}

// A record without a driver instance names no driver key: the selection
// does not answer 1, and the writers refuse as without any adapter.
TEST(StoredConfiguration, ARecordWithoutADriverInstanceIsNoSelection) {
    for (const System &s : kSystems) {
        SCOPED_TRACE(s.name);
        Rig r(s.generation);
        r.machine.setArchitecture(s.amd64);
        r.load();
        ASSERT_EQ(r.initial(), 1);
        AdapterRecord record = r.record();
        std::memset(record.szDriverInstance, 0, sizeof record.szDriverInstance);
        EXPECT_EQ(EXP(KOVA_AdapterSelect)(&record, 0, 0), -2);
        EXPECT_EQ(EXP(KOVA_SetOPMode)(1), 0);
        const std::string classKey = r.adapter.classKey();
        EXPECT_FALSE(r.machine.registry.value(classKey.substr(0, classKey.rfind('\\')), "OpMode").has_value());
    }
}

// The passphrase stored and installed is the field's text up to its
// terminator; nPSKKeyLen never cuts it, and an empty one installs nothing.
TEST(StoredConfiguration, ThePassphraseIsStoredAndInstalledWhole) {
    // PBKDF2-SHA1("password123", "IEEE", 4096, 32).
    const sim::driver::Bytes password123 = {0xc9, 0x4d, 0x43, 0x56, 0x87, 0x63, 0xe6, 0x99, 0xfe, 0x52, 0x52,
                                            0xf2, 0xb7, 0x10, 0xd0, 0x34, 0xa5, 0x5c, 0x2b, 0xb7, 0x62, 0xaf,
                                            0x6a, 0xe5, 0x86, 0x9e, 0xfb, 0x12, 0xd7, 0x30, 0x49, 0x8b};
    for (const System &s : kSystems) {
        SCOPED_TRACE(s.name);
        {
            auto rig = broughtUp(s);
            Rig &r = *rig;
            pApConfigData c = kvtest::setconfig::wpa2PskConfig();
            std::strcpy(c.dataDlgAuthSecu.chPSKKey, "password123");
            c.dataDlgAuthSecu.nPSKKeyLen = 8;
            EXP(KOVA_WriteandSetConfigData)(c, ApOidRecords{});
            EXPECT_EQ(r.driver.bytes("pairwiseKey"), password123);
            EXPECT_TRUE(r.machine.debug.contains("nPSKKeyLen 8 does not match chPSKKey"));
            pApConfigData back{};
            ASSERT_EQ(EXP(KOVA_ReadConfigData)(&back), 1);
            EXPECT_EQ(back.dataDlgAuthSecu.nPSKKeyLen, 11);
            EXPECT_STREQ(back.dataDlgAuthSecu.chPSKKey, "password123");
        }
        {
            auto rig = broughtUp(s);
            Rig &r = *rig;
            pApConfigData c = kvtest::setconfig::wpa2PskConfig();
            std::memset(c.dataDlgAuthSecu.chPSKKey, 0, sizeof c.dataDlgAuthSecu.chPSKKey);
            c.dataDlgAuthSecu.nPSKKeyLen = 0;
            EXP(KOVA_WriteandSetConfigData)(c, ApOidRecords{});
            EXPECT_TRUE(r.driver.bytes("pairwiseKey").empty()) << "no key record for an empty passphrase";
            EXPECT_TRUE(r.machine.debug.contains("WPAPSK key not installed: chPSKKey is empty"));
        }
    }
}

// Stored texts longer than their fields: a key reads as its first 64
// characters with length 64, so nothing of the caller's old bytes stays;
// an SSID over 32 bytes reads as the empty SSID with its 32 bytes zeroed,
// so that no length names more bytes than the record holds.
TEST(StoredConfiguration, OverLongStoredTextsReadIntoTheirFields) {
    for (const System &s : kSystems) {
        SCOPED_TRACE(s.name);
        auto rig = broughtUp(s);
        Rig &r = *rig;
        const std::string key = r.adapter.classKey();
        r.machine.registry.setString(key, "WPAPSK", std::string(70, 'p'), false);
        r.machine.registry.setString(key, "RadiusKey", std::string(70, 'r'), false);
        r.machine.registry.setString(key, "SSID", std::string(33, 's'), false);
        pApConfigData c;
        std::memset(&c, 0x5A, sizeof c);
        ASSERT_EQ(EXP(KOVA_ReadConfigData)(&c), 1);
        EXPECT_EQ(std::string(c.dataDlgAuthSecu.chPSKKey, 64), std::string(64, 'p'));
        EXPECT_EQ(c.dataDlgAuthSecu.nPSKKeyLen, 64);
        EXPECT_EQ(std::string(c.dataDlgAuthSecu.chRadiusKey, 64), std::string(64, 'r'));
        EXPECT_EQ(c.SSID.SsidLength, 0u);
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(c.SSID.Ssid), 32), std::string(32, '\0'));
    }
}

}  // namespace

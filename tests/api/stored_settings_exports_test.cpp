// The stored access-control and Block-Ack settings through the exports on
// XP: the exact bytes written to both keys, round trips, refused lengths,
// failed writes, and the MAC text conversion.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ap_fixture.h"

using kvtest::AccessPointTest;
using kvtest::call;

namespace {

const BYTE kSentinel = 0xEE;
using ByteVector = std::vector<BYTE>;

ByteVector bytesOf(const char *data, size_t length) { return ByteVector(data, data + length); }

class StoredSettings : public AccessPointTest {
protected:
    std::string apDefaultKey() const { return driverKey() + "\\ApDefault"; }

    LONG writePolicy(LONG policy) { return call<LONG(LONG)>(*lib, "KOVA_WriteAccessPolicy", policy); }
    LONG readPolicy(char *out) { return call<LONG(LPSTR)>(*lib, "KOVA_ReadAccessPolicy", out); }
    LONG writeList(const char *list, LONG length) {
        return call<LONG(LPCSTR, LONG)>(*lib, "KOVA_WriteAccessList", list, length);
    }
    LONG readList(BYTE *out) { return call<LONG(LPBYTE)>(*lib, "KOVA_ReadAccessList", out); }
    void writeBACap(DWORD value) { call<void(DWORD)>(*lib, "KOVA_WriteBACap", value); }
    LONG readBACap(DWORD *value) { return call<LONG(LPDWORD)>(*lib, "KOVA_ReadBACap", value); }
    void convertMac(const char *text, BYTE *mac) {
        call<void(LPCSTR, LPBYTE)>(*lib, "KOVA_ConvertMACStrToByte", text, mac);
    }

    void expectStored(const std::string &key, const char *name, DWORD type, const ByteVector &data) {
        SCOPED_TRACE(key + " " + name);
        auto value = machine.registry.value(key, name);
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(value->type, type);
        EXPECT_EQ(value->data, data);
    }

    // An ApDefault subkey that this standard user may not write, below a
    // driver key that it may.
    void lockApDefault() {
        machine.setStandardUser();
        machine.registry.create(driverKey())->standardUserWritable = true;
        machine.registry.create(apDefaultKey())->standardUserWritable = false;
    }
};

TEST_F(StoredSettings, PolicyIsDecimalTextInBothKeysAndReadsBackWithoutTerminator) {
    bringUp();
    const struct {
        LONG policy;
        const char *text;
    } rows[] = {{2, "2"}, {0, "0"}, {-2147483647 - 1, "-2147483648"}, {2147483647, "2147483647"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.text);
        machine.debug.clear();
        EXPECT_EQ(writePolicy(row.policy), 1);
        // Written with the text's length; Windows keeps the terminator that
        // follows the counted bytes of a REG_SZ.
        size_t n = std::strlen(row.text);
        expectStored(apDefaultKey(), "AccessControlPolicy", REG_SZ, bytesOf(row.text, n + 1));
        expectStored(driverKey(), "AccessControlPolicy", REG_SZ, bytesOf(row.text, n + 1));
        EXPECT_TRUE(machine.debug.contains("[Korvane] SoftAP::WriteAccessPolicy(), Write ApDefault Key(Status=1), "
                                           "AccessControlPolicy = " + std::string(row.text) + "\n"));
        EXPECT_TRUE(machine.debug.contains("[Korvane] SoftAP::WriteAccessPolicy(), Write Root Key(Status=1), "
                                           "AccessControlPolicy = " + std::string(row.text) + "\n"));

        char out[16];
        std::memset(out, kSentinel, sizeof(out));
        EXPECT_EQ(readPolicy(out), 1);
        EXPECT_EQ(std::string(out, n), row.text);
        EXPECT_EQ(static_cast<BYTE>(out[n]), kSentinel);  // no terminator written
    }
    EXPECT_TRUE(machine.debug.contains("[Korvane] --> SoftAP::ReadAccessPolicy()\n"));
    EXPECT_TRUE(machine.debug.contains("[Korvane] <-- SoftAP::WriteAccessPolicy()\n"));
}

TEST_F(StoredSettings, PolicyReadOnlyFromTheDriverKey) {
    bringUp();
    char out[16];
    std::memset(out, kSentinel, sizeof(out));
    // Only in ApDefault: nothing is stored where the driver reads.
    machine.registry.setString(apDefaultKey(), "AccessControlPolicy", "2", false);
    EXPECT_EQ(readPolicy(out), 1);
    EXPECT_EQ(static_cast<BYTE>(out[0]), kSentinel);

    // A text stored with its terminator reads as its characters only.
    machine.registry.setString(driverKey(), "AccessControlPolicy", "1", true);
    EXPECT_EQ(readPolicy(out), 1);
    EXPECT_EQ(out[0], '1');
    EXPECT_EQ(static_cast<BYTE>(out[1]), kSentinel);
}

TEST_F(StoredSettings, StoredPolicyTooLongForAPolicyIsNotHandedOut) {
    bringUp();
    for (size_t length : {size_t{12}, size_t{1024}, size_t{1025}}) {
        SCOPED_TRACE(length);
        machine.registry.setString(driverKey(), "AccessControlPolicy", std::string(length, '7'), false);
        char out[16];
        std::memset(out, kSentinel, sizeof(out));
        EXPECT_EQ(readPolicy(out), 0);
        EXPECT_EQ(static_cast<BYTE>(out[0]), kSentinel);
    }
}

TEST_F(StoredSettings, ListIsStoredAsGivenAndReadsBackPaddedWithZeros) {
    bringUp();
    const char list[] = "00-1A-2B-3C-4D-5E\0" "02-11-22-33-44-55";  // two strings and their terminators
    const LONG length = static_cast<LONG>(sizeof(list));           // 17 + 1 + 17 + 1
    ASSERT_EQ(length, 36);
    EXPECT_EQ(writeList(list, length), 1);
    expectStored(apDefaultKey(), "AccessControlList", REG_MULTI_SZ, bytesOf(list, length));
    expectStored(driverKey(), "AccessControlList", REG_MULTI_SZ, bytesOf(list, length));
    EXPECT_TRUE(machine.debug.contains("[Korvane] SoftAP::WriteAccessList(), Write Root Key(Status=1), "
                                       "AccessControlList = 00-1A-2B-3C-4D-5E...\n"));

    BYTE out[1024 + 8];
    std::memset(out, kSentinel, sizeof(out));
    EXPECT_EQ(readList(out), 1);
    EXPECT_EQ(std::memcmp(out, list, length), 0);
    for (size_t i = length; i < 1024; ++i) ASSERT_EQ(out[i], 0) << "byte " << i;
    for (size_t i = 1024; i < sizeof(out); ++i) ASSERT_EQ(out[i], kSentinel) << "byte " << i;
}

TEST_F(StoredSettings, ListLengthsOutsideTheReadBackBufferAreRefused) {
    bringUp();
    std::vector<char> big(2048, 'a');
    for (LONG length : {-1, 1025, 2048, static_cast<LONG>(0x80000000)}) {
        SCOPED_TRACE(length);
        machine.debug.clear();
        EXPECT_EQ(writeList(big.data(), length), 0);
        EXPECT_FALSE(machine.registry.value(driverKey(), "AccessControlList").has_value());
        EXPECT_FALSE(machine.registry.value(apDefaultKey(), "AccessControlList").has_value());
        EXPECT_TRUE(machine.debug.contains("SoftAP::WriteAccessList(): a list of"));
    }
    EXPECT_EQ(writeList(nullptr, 4), 0);

    // The edges: the whole buffer, and an empty value.
    big[1023] = 0;
    EXPECT_EQ(writeList(big.data(), 1024), 1);
    BYTE out[1024];
    EXPECT_EQ(readList(out), 1);
    EXPECT_EQ(std::memcmp(out, big.data(), 1024), 0);
    EXPECT_EQ(writeList(big.data(), 0), 1);
    expectStored(driverKey(), "AccessControlList", REG_MULTI_SZ, {});
    std::memset(out, kSentinel, sizeof(out));
    EXPECT_EQ(readList(out), 1);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1023], 0);
}

TEST_F(StoredSettings, ListWithoutTerminatorIsStoredUnchangedAndLoggedWithinItsLength) {
    bringUp();
    const char list[] = "AB-CD-EF-01-23-45XXXXXXXX";
    EXPECT_EQ(writeList(list, 17), 1);
    expectStored(driverKey(), "AccessControlList", REG_MULTI_SZ, bytesOf(list, 17));
    EXPECT_TRUE(machine.debug.contains("AccessControlList = AB-CD-EF-01-23-45...\n"));
    EXPECT_FALSE(machine.debug.contains("XXXX"));
}

TEST_F(StoredSettings, StoredListLongerThanTheBufferDoesNotRead) {
    bringUp();
    BYTE out[1024];
    std::memset(out, kSentinel, sizeof(out));
    machine.registry.setBinary(driverKey(), "AccessControlList", ByteVector(1025, 'z'), REG_MULTI_SZ);
    EXPECT_EQ(readList(out), 0);
    EXPECT_EQ(out[0], kSentinel);
}

// Nothing stored is no failure: the caller keeps what its buffer holds (its
// own default). Only a driver key that does not read fails the readers.
TEST_F(StoredSettings, ReadersFailOnlyWhenTheDriverKeyDoesNotRead) {
    bringUp();
    const struct {
        const char *name;
        std::function<LONG(BYTE *)> read;
    } readers[] = {
        {"policy", [&](BYTE *out) { return readPolicy(reinterpret_cast<char *>(out)); }},
        {"list", [&](BYTE *out) { return readList(out); }},
    };
    for (const auto &reader : readers) {
        SCOPED_TRACE(reader.name);
        BYTE out[1024 + 1];
        std::memset(out, kSentinel, sizeof(out));
        EXPECT_EQ(reader.read(out), 1) << "nothing stored";
        EXPECT_EQ(out[0], kSentinel);
    }
    machine.registry.removeKey(driverKey());
    for (const auto &reader : readers) {
        SCOPED_TRACE(reader.name);
        BYTE out[1024 + 1];
        std::memset(out, kSentinel, sizeof(out));
        machine.debug.clear();
        EXPECT_EQ(reader.read(out), 0) << "the driver key is gone";
        EXPECT_EQ(out[0], kSentinel);
        EXPECT_TRUE(machine.debug.contains("the driver key does not read (-4)"));
    }
}

TEST_F(StoredSettings, FailedApDefaultWriteIsReportedButTheDriverKeyIsStillWritten) {
    lockApDefault();
    bringUp();
    EXPECT_EQ(writePolicy(1), 0);
    EXPECT_FALSE(machine.registry.value(apDefaultKey(), "AccessControlPolicy").has_value());
    expectStored(driverKey(), "AccessControlPolicy", REG_SZ, {'1', 0});
    EXPECT_TRUE(machine.debug.contains("Write ApDefault Key(Status=-"));
    EXPECT_TRUE(machine.debug.contains("SoftAP::WriteAccessPolicy(), Write Root Key(Status=1)"));

    const char list[] = "a\0b";
    EXPECT_EQ(writeList(list, 4), 0);
    EXPECT_FALSE(machine.registry.value(apDefaultKey(), "AccessControlList").has_value());
    expectStored(driverKey(), "AccessControlList", REG_MULTI_SZ, bytesOf(list, 4));
}

TEST_F(StoredSettings, BlockAckCapabilityIsADwordOfTheDriverKey) {
    bringUp();
    DWORD value = 0xABABABAB;
    EXPECT_EQ(readBACap(&value), 0);  // not there yet
    EXPECT_EQ(value, 0xABABABABu);

    writeBACap(0x12345678);
    expectStored(driverKey(), "BACapability", REG_DWORD, {0x78, 0x56, 0x34, 0x12});
    EXPECT_FALSE(machine.registry.value(apDefaultKey(), "BACapability").has_value());
    EXPECT_TRUE(machine.debug.contains(
        "[Korvane] SoftAP::WriteBACap(), Write Root Key(Status=1), BACapability = 0x12345678\n"));
    EXPECT_EQ(readBACap(&value), 1);
    EXPECT_EQ(value, 0x12345678u);

    // The first four bytes of whatever is stored, without reading past a
    // shorter value.
    machine.registry.setBinary(driverKey(), "BACapability", {0x01, 0x02});
    EXPECT_EQ(readBACap(&value), 1);
    EXPECT_EQ(value, 0x00000201u);
}

TEST_F(StoredSettings, MacTextToBytes) {
    bringUp();
    const struct {
        const char *text;
        ByteVector bytes;
    } rows[] = {
        {"02-1A-2B-3c-4d-5e", {0x02, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}},
        {"021A2B3C4D5E", {0x02, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}},
        {"-0-2-1a2b3C4D5E---", {0x02, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}},
        // Colons are not digits: each counts as 255 in its pair.
        {"02:1A:2B:3C:4D:5E", {0x02, 0xF1, 0x9F, 0x2B, 0xF3, 0xBF}},
        {"02-1A-2B-3C-4D-5E-6F-70", {0x02, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}},
        // Short texts: only whole pairs convert, the rest stays 0.
        {"02-1A-2B", {0x02, 0x1A, 0x2B, 0, 0, 0}},
        {"021A2B3C4D5", {0x02, 0x1A, 0x2B, 0x3C, 0x4D, 0}},
        {"---", {0, 0, 0, 0, 0, 0}},
        {"", {0, 0, 0, 0, 0, 0}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.text);
        // The text sits at the very end of its allocation, so a read past
        // its terminator is caught.
        std::vector<char> text(row.text, row.text + std::strlen(row.text) + 1);
        BYTE mac[7];
        std::memset(mac, kSentinel, sizeof(mac));
        convertMac(text.data(), mac);
        EXPECT_EQ(ByteVector(mac, mac + 6), row.bytes);
        EXPECT_EQ(mac[6], kSentinel);
        EXPECT_STREQ(text.data(), row.text);  // the caller's text is left as it was
    }
    BYTE mac[6];
    std::memset(mac, kSentinel, sizeof(mac));
    convertMac(nullptr, mac);
    EXPECT_EQ(ByteVector(mac, mac + 6), ByteVector(6, 0));
    convertMac("021A2B3C4D5E", nullptr);  // no crash
}

TEST_F(StoredSettings, GuardsBeforeInitialisation) {
    load();
    char policy[4];
    std::memset(policy, kSentinel, sizeof(policy));
    machine.registry.setString(driverKey(), "AccessControlPolicy", "1", false);
    machine.registry.setDword(driverKey(), "BACapability", 7);
    EXPECT_EQ(readPolicy(policy), 0);
    EXPECT_EQ(static_cast<BYTE>(policy[0]), kSentinel);
    EXPECT_EQ(writePolicy(2), 0);
    EXPECT_EQ(writeList("a\0", 2), 0);
    BYTE list[1024];
    EXPECT_EQ(readList(list), 0);
    DWORD value = 0;
    EXPECT_EQ(readBACap(&value), 0);
    writeBACap(9);
    EXPECT_EQ(machine.registry.dwordValue(driverKey(), "BACapability"), 7u);
    BYTE mac[6];
    std::memset(mac, kSentinel, sizeof(mac));
    convertMac("021A2B3C4D5E", mac);
    EXPECT_EQ(mac[0], kSentinel);
    EXPECT_EQ(machine.registry.stringValue(driverKey(), "AccessControlPolicy"), "1");
}

TEST_F(StoredSettings, GuardsWithTheAdapterGone) {
    bringUp();
    driver.vanish();
    EXPECT_EQ(writePolicy(2), 0);
    EXPECT_FALSE(machine.registry.value(driverKey(), "AccessControlPolicy").has_value());
    writeBACap(1);
    EXPECT_FALSE(machine.registry.value(driverKey(), "BACapability").has_value());
}

}  // namespace

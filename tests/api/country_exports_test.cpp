// The country-region exports on XP: the driver's region word and its flags,
// the channel list of every region row in both 5 GHz columns and for each
// chip family, and the self-defined region 30.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/api/ap_fixture.h"

namespace {

using Channels = std::vector<int>;

const DWORD kCountryRegionQuery = 0x0D710107;
const DWORD kSelfDefinedQuery = 0x0D7101BC;
const BYTE kSentinel = 0xEE;

const Channels k24[] = {
    {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
    {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13},
    {10, 11},
    {10, 11, 12, 13},
    {14},
    {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14},
    {3, 4, 5, 6, 7, 8, 9},
    {5, 6, 7, 8, 9, 10, 11, 12, 13},
};

const Channels kLow = {36, 40, 44, 48};
const Channels kLowMid = {36, 40, 44, 48, 52, 56, 60, 64};
const Channels kLowUpper = {36, 40, 44, 48, 149, 153, 157, 161, 165};

Channels join(std::initializer_list<Channels> parts) {
    Channels out;
    for (const auto &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
const Channels kMid = {52, 56, 60, 64};
const Channels kHigh = {100, 104, 108, 112, 116, 120, 124, 128, 132, 136, 140};
const Channels kUpper = {149, 153, 157, 161, 165};
const Channels kUpper4 = {149, 153, 157, 161};
const Channels kUpper7 = {149, 153, 157, 161, 165, 169, 173};

enum Family { Any, Qn16, Qn13 };  // any model; model 2 and 3; model 4 to 8

struct Row5 {
    LONG region;
    Family family;
    Channels normal;
    Channels ieee80211h;
};

std::vector<Row5> rows5() {
    return {
        {0, Any, join({kLowMid, kUpper}), kLowUpper},
        {1, Any, join({kLowMid, kHigh}), kLow},
        {2, Any, kLowMid, kLow},
        {3, Any, join({kMid, kUpper4}), kUpper4},
        {4, Any, kUpper, kUpper},
        {5, Any, kUpper4, kUpper4},
        {6, Any, kLow, kLow},
        {7, Any, join({kLowMid, kHigh, kUpper}), kLowUpper},
        {8, Any, kMid, {}},
        {9, Qn16, {34, 38, 42, 46}, {34, 38, 42, 46}},
        {9, Qn13, join({kLowMid, {100, 104, 108, 112, 116, 132, 136, 140}, kUpper}), kLowUpper},
        {10, Qn16, {34, 36, 38, 40, 42, 44, 46, 48, 52, 56, 60, 64}, {34, 36, 38, 40, 42, 44, 46, 48}},
        {10, Qn13, kLowUpper, kLowUpper},
        {11, Qn13, join({kLowMid, {100, 104, 108, 112, 116, 120}, kUpper4}), join({kLow, kUpper4})},
        {12, Qn13, join({kLowMid, kHigh}), kLow},
        {13, Qn13, join({kMid, kHigh, kUpper4}), kUpper4},
        {14, Qn13, join({kLowMid, {100, 104, 108, 112, 116, 136, 140}, kUpper}), kLowUpper},
        {15, Qn13, kUpper7, kUpper},
        {16, Qn13, join({kLowMid, kHigh, kUpper7}), kLowUpper},
    };
}

bool familyHas(Family f, LONG model) {
    if (f == Any) return true;
    if (f == Qn16) return model == 2 || model == 3;
    return model >= 4 && model <= 8;
}

class CountryExports : public kvtest::AccessPointTest {
protected:
    struct Lists {
        Channels band24, band5;
    };

    Lists channels(LONG region24, LONG region5) {
        BYTE list5[28 + 4];
        BYTE list24[14 + 4];
        std::memset(list5, kSentinel, sizeof(list5));
        std::memset(list24, kSentinel, sizeof(list24));
        LONG count24 = -1, count5 = -1;
        call<void(LPBYTE, LPBYTE, LONG *, LONG *, LONG, LONG)>(*lib, "KOVA_GetCountryChannel", list5, list24,
                                                                &count24, &count5, region24, region5);
        EXPECT_GE(count24, 0);
        EXPECT_LE(count24, 14);
        EXPECT_GE(count5, 0);
        EXPECT_LE(count5, 28);
        // Nothing is written past the lists.
        for (LONG i = count24 < 0 ? 0 : count24; i < 18; ++i) EXPECT_EQ(list24[i], kSentinel) << "list24[" << i << "]";
        for (LONG i = count5 < 0 ? 0 : count5; i < 32; ++i) EXPECT_EQ(list5[i], kSentinel) << "list5[" << i << "]";
        Lists out;
        for (LONG i = 0; i < count24 && i < 14; ++i) out.band24.push_back(list24[i]);
        for (LONG i = 0; i < count5 && i < 28; ++i) out.band5.push_back(list5[i]);
        return out;
    }
    void setIeee80211h(const char *text) { machine.registry.setString(driverKey(), "IEEE80211H", text); }
    void selfDefined(DWORD word, WORD bitmap24, DWORD bitmap5) {
        driver.setDword("countryRegion", word);
        sim::driver::Bytes b(6, 0);
        std::memcpy(b.data(), &bitmap24, 2);
        std::memcpy(b.data() + 2, &bitmap5, 4);
        driver.setBytes("selfDefinedChannels", b);
    }
};

TEST_F(CountryExports, RegionWordAndFlags) {
    bringUp();
    const struct {
        DWORD word;
        LONG aSettable, bgSettable;
    } rows[] = {{0x00000185, 1, 0}, {0x00008105, 0, 1}, {0x00008080, 0, 0}, {0xFFFF0000, 1, 1}};
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << row.word);
        driver.setDword("countryRegion", row.word);
        DWORD word = 0x12345678;
        LONG a = -1, bg = -1;
        EXPECT_EQ(call<LONG(LPDWORD, LONG *, LONG *)>(*lib, "KOVA_QueryCountryRegion", &word, &a, &bg), 1);
        EXPECT_EQ(word, row.word);
        EXPECT_EQ(a, row.aSettable);
        EXPECT_EQ(bg, row.bgSettable);
    }
}

// A failed query leaves the caller's word as it was, and the flags say what
// that word says.
TEST_F(CountryExports, FailedRegionQueryKeepsTheCallersWord) {
    bringUp();
    driver.setDword("countryRegion", 0x0105);
    driver.failOid(kCountryRegionQuery);
    const struct {
        DWORD word;
        LONG aSettable, bgSettable;
    } rows[] = {{0x8080, 0, 0}, {0x0000, 1, 1}, {0x0185, 1, 0}, {0x8005, 0, 1}};
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << row.word);
        DWORD word = row.word;
        LONG a = -1, bg = -1;
        EXPECT_EQ(call<LONG(LPDWORD, LONG *, LONG *)>(*lib, "KOVA_QueryCountryRegion", &word, &a, &bg), 0);
        EXPECT_EQ(word, row.word);
        EXPECT_EQ(a, row.aSettable);
        EXPECT_EQ(bg, row.bgSettable);
    }
}

TEST_F(CountryExports, EveryBand24Region) {
    bringUp();
    for (LONG region = 0; region < 8; ++region) {
        SCOPED_TRACE(region);
        EXPECT_EQ(channels(region, 0).band24, k24[region]);
    }
    for (LONG region : {8, 29, 31, 127, -1}) {
        SCOPED_TRACE(region);
        machine.debug.clear();
        EXPECT_EQ(channels(region, 0).band24, k24[0]);
        EXPECT_TRUE(machine.debug.contains("[Korvane] SoftAP::GetCountryChannel(), nCountryRegion_11BG is invalid!"));
    }
}

TEST_F(CountryExports, EveryBand5RegionByFamilyAndColumn) {
    const auto rows = rows5();
    bringUp();
    for (LONG model : {0, 2, 3, 4, 8}) {
        ASSERT_EQ(select(kvtest::recordOf(adapter, model)), 1);
        for (const char *h : {"0", "1"}) {
            setIeee80211h(h);
            for (LONG region = 0; region <= 16; ++region) {
                SCOPED_TRACE(testing::Message() << "model " << model << " IEEE80211H " << h << " region " << region);
                Channels expected;
                for (const auto &row : rows)
                    if (row.region == region && familyHas(row.family, model))
                        expected = h[0] == '1' ? row.ieee80211h : row.normal;
                machine.debug.clear();
                EXPECT_EQ(channels(0, region).band5, expected);
                EXPECT_FALSE(machine.debug.contains("nCountryRegion_11A is invalid"));
            }
        }
    }
}

TEST_F(CountryExports, CountsOfTheNamedCases) {
    bringUp(4);
    EXPECT_EQ(channels(0, 7).band5.size(), 24u);
    EXPECT_EQ(channels(0, 12).band5.size(), 19u);
    setIeee80211h("1");
    EXPECT_EQ(channels(0, 7).band5.size(), 9u);
    EXPECT_EQ(channels(0, 8).band5.size(), 0u);
    setIeee80211h("0");
    ASSERT_EQ(select(kvtest::recordOf(adapter, 2)), 1);
    EXPECT_EQ(channels(0, 12).band5.size(), 0u);
}

TEST_F(CountryExports, UnknownBand5RegionGivesRegionZeroOfTheColumn) {
    bringUp();
    for (const char *h : {"0", "1"}) {
        SCOPED_TRACE(h);
        setIeee80211h(h);
        machine.debug.clear();
        EXPECT_EQ(channels(0, 17).band5, h[0] == '1' ? kLowUpper : join({kLowMid, kUpper}));
        EXPECT_TRUE(machine.debug.contains("[Korvane] SoftAP::GetCountryChannel(), nCountryRegion_11A is invalid!"));
    }
}

TEST_F(CountryExports, Ieee80211hSwitch) {
    bringUp();
    const struct {
        const char *name;
        int kind;  // 0 text, 1 dword, 2 missing
        const char *text;
        LONG expected;
    } rows[] = {
        {"text 1", 0, "1", 1},   {"text 0", 0, "0", 0},         {"text 01", 0, "01", 1},
        {"text 2", 0, "2", 0},   {"too long for 4 bytes", 0, "0001", 0},
        {"REG_DWORD 1 is not the text 1", 1, nullptr, 0},        {"missing", 2, nullptr, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        machine.registry.create(driverKey())->eraseValue("IEEE80211H");
        if (row.kind == 0) setIeee80211h(row.text);
        if (row.kind == 1) machine.registry.setDword(driverKey(), "IEEE80211H", 1);
        machine.debug.clear();
        EXPECT_EQ(call<LONG()>(*lib, "KOVA_CheckIEEE80211H"), row.expected);
        EXPECT_TRUE(machine.debug.contains("[Korvane] SoftAP::CheckIEEE80211H() : " + std::to_string(row.expected)));
        EXPECT_EQ(channels(0, 7).band5.size(), row.expected ? 9u : 24u);
    }
}

TEST_F(CountryExports, SelfDefinedRegion) {
    bringUp();
    const Channels all5 = {36,  40,  44,  48,  52,  56,  60,  64,  100, 104, 108, 112, 116, 120,
                           124, 128, 132, 136, 140, 149, 153, 157, 161, 165, 167, 169, 171, 173};
    selfDefined(0x1E1E, 0xC7FF, 0xFFFFFFFF);  // both bands 30; bits above the tables set too
    auto lists = channels(30, 30);
    EXPECT_EQ(lists.band24, k24[0]) << "bits 14 and 15 add nothing";
    EXPECT_EQ(lists.band5, all5);

    setIeee80211h("1");
    EXPECT_EQ(channels(30, 30).band5, Channels({36, 40, 44, 48, 149, 153, 157, 161, 165, 167, 171}));

    selfDefined(0x1E1E, 0x2005, 0x00A00001);  // channels 1, 3, 14; entries 0, 21, 23
    setIeee80211h("0");
    lists = channels(30, 30);
    EXPECT_EQ(lists.band24, Channels({1, 3, 14}));
    EXPECT_EQ(lists.band5, Channels({36, 157, 165}));
}

TEST_F(CountryExports, SelfDefinedRegionTheDriverDoesNotReport) {
    bringUp();
    selfDefined(0x0105, 0x3FFF, 0x0FFFFFFF);  // the driver's codes are 5 and 1
    machine.debug.clear();
    auto lists = channels(30, 30);
    EXPECT_TRUE(lists.band24.empty());
    EXPECT_TRUE(lists.band5.empty());
    EXPECT_TRUE(machine.debug.contains(
        "[Korvane] SoftAP::GetCountryChannel(), Not support Self-define channels for country region 30 on BG-band!"));
    EXPECT_TRUE(machine.debug.contains(
        "[Korvane] SoftAP::GetCountryChannel(), Not support Self-define channels for country region 30 on A-band!"));

    for (DWORD failing : {kCountryRegionQuery, kSelfDefinedQuery}) {
        SCOPED_TRACE(failing);
        selfDefined(0x1E1E, 0x3FFF, 0x0FFFFFFF);
        driver.clearScript();
        driver.failOid(failing);
        machine.debug.clear();
        lists = channels(30, 30);
        EXPECT_TRUE(lists.band24.empty());
        EXPECT_TRUE(lists.band5.empty());
        EXPECT_TRUE(machine.debug.contains(
            "[Korvane] SoftAP::GetCountryChannel(), GetSelfDefCtryRegnChns() return FALSE, Query oid Failed!"));
    }
}

TEST_F(CountryExports, GuardsComeFirst) {
    bringUp();
    deInitial();
    driver.clearRequests();
    DWORD word = 7;
    LONG a = -1, bg = -1;
    EXPECT_EQ(call<LONG(LPDWORD, LONG *, LONG *)>(*lib, "KOVA_QueryCountryRegion", &word, &a, &bg), 0);
    EXPECT_EQ(word, 7u);
    EXPECT_EQ(call<LONG()>(*lib, "KOVA_CheckIEEE80211H"), 0);
    BYTE list5[28], list24[14];
    LONG count24 = -1, count5 = -1;
    call<void(LPBYTE, LPBYTE, LONG *, LONG *, LONG, LONG)>(*lib, "KOVA_GetCountryChannel", list5, list24, &count24,
                                                            &count5, 0, 0);
    EXPECT_EQ(count24, -1);
    EXPECT_EQ(count5, -1);
    EXPECT_TRUE(driver.requests().empty());
}

}  // namespace

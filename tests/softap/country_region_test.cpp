// The country-region operations that no export reaches: the 40 MHz switch
// of the 2.4 GHz band, the radar-channel filter, and the Vista numbering of
// the region requests.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "softap/country_region.h"
#include "tests/softap/base_object_fixture.h"

namespace {

using CountryRegion = kvtest::BaseObjectTest;

// Both a stored "1" and a missing value give 1, while "0" and text such as "yes" give 0, so
// absence counts as permission.
TEST_F(CountryRegion, AllowBW40InBGBand) {
    const struct {
        const char *name;
        const char *text;  // nullptr: no value
        LONG expected;
        const char *line;
    } rows[] = {
        {"1", "1", 1, nullptr},
        {"0", "0", 0, nullptr},
        {"other text", "yes", 0, nullptr},
        {"no value allows it", nullptr, 1, "[Korvane]RegQueryValueEx 'REGSTR_ALLOW_BW40_IN_BG_BAND' failed"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts with the value erased, so the last row sees it missing and not the "yes"
        // left by the row before.
        machine.registry.create(adapter->classKey())->eraseValue("AllowBW40InBGBand");
        if (row.text) machine.registry.setString(adapter->classKey(), "AllowBW40InBGBand", row.text);
        machine.debug.clear();
        EXPECT_EQ(ap.CheckAllowBW40InBGBand(), row.expected);
        if (row.line) EXPECT_TRUE(machine.debug.contains(row.line));
    }
    // Without a driver key (the selected instance has none) nothing allows it.
    SoftAP fresh{gVar.pRegistryClient};
    machine.registry.create(adapter->classKey())->eraseValue("AllowBW40InBGBand");
    AdapterRecord record = kvtest::recordOf(*adapter);
    std::strcpy(record.szDriverInstance, "9999");
    ASSERT_EQ(fresh.AdapterSelect(&record, 0, 0), 1);
    machine.debug.clear();
    // A missing key gives 0 where a missing value under an existing key gives 1; the two failures
    // must stay apart.
    EXPECT_EQ(fresh.CheckAllowBW40InBGBand(), 0);
    EXPECT_TRUE(machine.debug.contains("[Korvane]RegOpenKeyEx failed"));
}

// Besides 52 to 64 and 100 to 140, the filter drops 169 and 173, so 11 of the 28 channels in the
// first row remain, in their source order.
TEST_F(CountryRegion, FilterDropsTheRadarChannels) {
    const struct {
        const char *name;
        std::vector<BYTE> source;
        std::vector<BYTE> kept;
    } rows[] = {
        {"all self-defined",
         {36, 40, 44, 48, 52, 56, 60, 64, 100, 104, 108, 112, 116, 120, 124, 128, 132, 136, 140, 149, 153, 157, 161,
          165, 167, 169, 171, 173},
         {36, 40, 44, 48, 149, 153, 157, 161, 165, 167, 171}},
        {"none to drop", {36, 149, 165}, {36, 149, 165}},
        {"only radar channels", {52, 100, 173}, {}},
        {"empty", {}, {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Two bytes more than the capacity of 28 passed below; filled with 0xEE, they reveal a
        // write past the end.
        BYTE out[30];
        std::memset(out, 0xEE, sizeof(out));
        LONG count = -1;
        EXPECT_EQ(SoftAP::FilterSelfDefChns(out, 28, &count, row.source.data(), static_cast<LONG>(row.source.size())),
                  1);
        // A count still at -1 becomes an empty range, since out + count would otherwise lie before
        // the buffer.
        EXPECT_EQ(std::vector<BYTE>(out, out + (count > 0 ? count : 0)), row.kept);
        EXPECT_EQ(out[28], 0xEE);
    }
    BYTE small[2] = {0xEE, 0xEE};
    const BYTE source[3] = {36, 40, 44};
    LONG count = -1;
    // Three entries against room for two are refused with 0, leaving the count and the first
    // output byte as they were.
    EXPECT_EQ(SoftAP::FilterSelfDefChns(small, 2, &count, source, 3), 0) << "capacity below the source";
    EXPECT_EQ(count, -1);
    EXPECT_EQ(small[0], 0xEE);
}

TEST_F(CountryRegion, VistaUsesTheProxyIdentifiers) {
    // SetUp has already booted 5.1, so this rebuilds the state as 6.0 and empties the request log
    // that the last three checks read.
    bootOn(6, 0, 6000);
    drv->setDword("countryRegion", 0x1E1E);
    DWORD word = 0;
    LONG a = -1, bg = -1;
    EXPECT_EQ(ap.QueryCountryRegion(&word, &a, &bg), 1);
    EXPECT_EQ(word, 0x1E1Eu);
    BYTE list5[28] = {}, list24[14] = {};
    LONG count24 = 0, count5 = 0;
    // The lists go in with 5 GHz first, but the counts with 2.4 GHz first.
    ap.GetCountryChannel(list5, list24, &count24, &count5, 30, 30);
    EXPECT_EQ(count24, 13);  // the driver's default bitmaps: channels 1 to 13, and 36 to 48
    EXPECT_EQ(count5, 4);
    // The results alone would not show which numbering was used, so the log must hold both 0xFF
    // identifiers and no 0x0D710107.
    EXPECT_FALSE(drv->requestsFor(0xFF0C0003).empty());
    EXPECT_FALSE(drv->requestsFor(0xFF7101BC).empty());
    EXPECT_TRUE(drv->requestsFor(0x0D710107).empty());
}

}  // namespace

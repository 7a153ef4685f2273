// The 802.11n rate table against rates worked out here from the HT
// parameters (data subcarriers, bits per subcarrier and coding rate per
// MCS, spatial streams, symbol time), rounded as the standard's tables
// round them, plus the rows the driver states differently.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "softap/ht_table.h"

namespace {

// Coded bits per subcarrier times the coding rate, MCS 0 to 7 of a stream.
const double kBitsPerSubcarrier[8] = {0.5, 1.0, 1.5, 2.0, 3.0, 4.0, 4.5, 5.0};
const double kSentinel = -1234.5;

double roundTo(double value, int decimals) {
    double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

// The standard's rate of an equal-modulation MCS (0 to 31) in Mbit/s.
double standardRate(bool bw40, bool shortGI, int mcs) {
    int streams = mcs / 8 + 1;
    double subcarriers = bw40 ? 108 : 52;
    double symbolMicroseconds = shortGI ? 3.6 : 4.0;
    return subcarriers * kBitsPerSubcarrier[mcs % 8] * streams / symbolMicroseconds;
}

// Rows the driver's table states with three decimals.
bool threeDecimals(bool bw40, bool shortGI, int mcs) {
    return !bw40 && shortGI && mcs >= 8 && mcs <= 15 && mcs != 14;
}

TEST(HtRateTable, EveryEqualModulationRowMatchesTheStandard) {
    CHTTable table;
    for (int bw40 : {0, 1})
        for (int gi : {0, 1})
            for (int mcs = 0; mcs < 32; ++mcs) {
                SCOPED_TRACE(testing::Message() << "bw40 " << bw40 << " shortGI " << gi << " mcs " << mcs);
                double exact = standardRate(bw40, gi, mcs);
                double expected = threeDecimals(bw40, gi, mcs) ? roundTo(exact, 3) : roundTo(exact, 1);
                double rate = kSentinel;
                ASSERT_EQ(table.GetDataRate(bw40, gi, mcs, &rate), 1);
                EXPECT_DOUBLE_EQ(rate, expected);
            }
}

TEST(HtRateTable, RowsStatedDifferentlyAndSpotValues) {
    CHTTable table;
    const struct {
        LONG bw40, gi, mcs;
        double rate;
    } rows[] = {
        {0, 0, 0, 6.5},      {1, 1, 15, 300.0},    {0, 1, 8, 14.444},   {0, 1, 9, 28.889},  {0, 1, 10, 43.333},
        {0, 1, 11, 57.778},  {0, 1, 12, 86.667},   {0, 1, 13, 115.556}, {0, 1, 14, 130.0},  {0, 1, 15, 144.444},
        {0, 1, 7, 72.2},     {0, 1, 22, 195.0},    {1, 0, 32, 6.0},     {1, 1, 32, 6.7},    {1, 0, 33, 39.0},
        {1, 1, 33, 43.3},    {1, 0, 31, 540.0},    {1, 1, 31, 600.0},   {0, 0, 31, 260.0},  {0, 1, 31, 288.9},
        // Any non-zero width flag is 40 MHz; only 1 is the short guard.
        {7, 1, 15, 300.0},   {1, 2, 15, 270.0},    {0, 2, 8, 13.0},     {0, -1, 7, 65.0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << row.bw40 << "," << row.gi << "," << row.mcs);
        double rate = kSentinel;
        ASSERT_EQ(table.GetDataRate(row.bw40, row.gi, row.mcs, &rate), 1);
        EXPECT_DOUBLE_EQ(rate, row.rate);
    }
}

TEST(HtRateTable, TriplesWithoutARowLeaveTheRateAlone) {
    CHTTable table;
    const struct {
        LONG bw40, gi, mcs;
    } rows[] = {
        {0, 0, 32}, {0, 1, 32}, {0, 2, 32}, {0, 0, 33}, {0, 1, 33}, {1, 0, 34}, {1, 1, 34},
        {0, 0, 34}, {1, 0, 127}, {1, 0, -1}, {0, 0, -1}, {1, 1, 0x7FFFFFFF}, {0, 0, static_cast<LONG>(0x80000000)},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << row.bw40 << "," << row.gi << "," << row.mcs);
        double rate = kSentinel;
        EXPECT_EQ(table.GetDataRate(row.bw40, row.gi, row.mcs, &rate), 0);
        EXPECT_EQ(rate, kSentinel);
    }
    EXPECT_EQ(table.GetDataRate(0, 0, 0, nullptr), 0);
}

TEST(HtRateTable, IndexRows) {
    CHTTable table;
    const std::map<LONG, std::pair<double, LONG>> expected = {
        {0, {54.0, 20}},   {1, {81.0, 20}},   {2, {108.0, 20}},  {3, {121.5, 20}},  {4, {135.0, 20}},
        {5, {54.0, 20}},   {6, {81.0, 20}},   {7, {108.0, 20}},  {8, {121.5, 20}},  {9, {135.0, 20}},
        {10, {108.0, 40}}, {11, {162.0, 40}}, {12, {216.0, 40}}, {13, {243.0, 40}}, {14, {270.0, 40}},
    };
    for (const auto &[index, row] : expected) {
        SCOPED_TRACE(index);
        double rate = kSentinel;
        LONG number = -1;
        ASSERT_EQ(table.GetIndexDataRate(index, &rate, &number), 1);
        EXPECT_DOUBLE_EQ(rate, row.first);
        EXPECT_EQ(number, row.second);
    }
    for (LONG index : {15, -1, 100, static_cast<LONG>(0x80000000)}) {
        SCOPED_TRACE(index);
        double rate = kSentinel;
        LONG number = -1;
        EXPECT_EQ(table.GetIndexDataRate(index, &rate, &number), 0);
        EXPECT_EQ(rate, kSentinel);
        EXPECT_EQ(number, -1);
    }
}

}  // namespace

// The rows follow the HT MCS tables of IEEE 802.11-2012 clause 20
// (equal-modulation MCS 0 to 31, and MCS 32), one line per spatial-stream
// group. The driver's own table, which this one must agree with, differs
// from the standard in two places: the 20 MHz short-guard rows of two
// streams carry three decimals, and MCS 33 at 40 MHz holds the driver's
// values rather than the standard's 81.0 and 90.0.
#include "softap/ht_table.h"

#include <charconv>
#include <cstdio>

namespace {

constexpr int kMcsPerWidth20 = 32;  // MCS 0 to 31
constexpr int kMcsPerWidth40 = 34;  // MCS 0 to 33

struct RateColumn {
    LPCSTR width;  // MHz
    LPCSTR guard;  // ns
    int count;
    double rates[kMcsPerWidth40];
};

const RateColumn kRateColumns[] = {
    {"20", "800", kMcsPerWidth20,
     {6.5, 13.0, 19.5, 26.0, 39.0, 52.0, 58.5, 65.0,             //
      13.0, 26.0, 39.0, 52.0, 78.0, 104.0, 117.0, 130.0,         //
      19.5, 39.0, 58.5, 78.0, 117.0, 156.0, 175.5, 195.0,        //
      26.0, 52.0, 78.0, 104.0, 156.0, 208.0, 234.0, 260.0}},
    {"20", "400", kMcsPerWidth20,
     {7.2, 14.4, 21.7, 28.9, 43.3, 57.8, 65.0, 72.2,                      //
      14.444, 28.889, 43.333, 57.778, 86.667, 115.556, 130.0, 144.444,    //
      21.7, 43.3, 65.0, 86.7, 130.0, 173.3, 195.0, 216.7,                 //
      28.9, 57.8, 86.7, 115.6, 173.3, 231.1, 260.0, 288.9}},
    {"40", "800", kMcsPerWidth40,
     {13.5, 27.0, 40.5, 54.0, 81.0, 108.0, 121.5, 135.0,         //
      27.0, 54.0, 81.0, 108.0, 162.0, 216.0, 243.0, 270.0,       //
      40.5, 81.0, 121.5, 162.0, 243.0, 324.0, 364.5, 405.0,      //
      54.0, 108.0, 162.0, 216.0, 324.0, 432.0, 486.0, 540.0,     //
      6.0, 39.0}},
    {"40", "400", kMcsPerWidth40,
     {15.0, 30.0, 45.0, 60.0, 90.0, 120.0, 135.0, 150.0,         //
      30.0, 60.0, 90.0, 120.0, 180.0, 240.0, 270.0, 300.0,       //
      45.0, 90.0, 135.0, 180.0, 270.0, 360.0, 405.0, 450.0,      //
      60.0, 120.0, 180.0, 240.0, 360.0, 480.0, 540.0, 600.0,     //
      6.7, 43.3}},
};

// Index rows: "rate,number".
LPCSTR const kIndexRows[] = {
    "54.0,20",  "81.0,20",  "108.0,20", "121.5,20", "135.0,20",  // 0 to 4
    "54.0,20",  "81.0,20",  "108.0,20", "121.5,20", "135.0,20",  // 5 to 9
    "108.0,40", "162.0,40", "216.0,40", "243.0,40", "270.0,40",  // 10 to 14
};
constexpr DWORD kIndexRowCount = sizeof(kIndexRows) / sizeof(kIndexRows[0]);

std::string RateKey(LPCSTR width, LPCSTR guard, LONG mcs) {
    char key[40];
    std::snprintf(key, sizeof(key), "%s,%s,%d", width, guard, static_cast<int>(mcs));
    return key;
}

}  // namespace

CHTTable::CHTTable() { InitTable(); }

CHTTable::~CHTTable() {
    m_RateMap.clear();
    m_IndexMap.clear();
}

void CHTTable::InitTable() {
    InitIndexTable();
    InitRateTable();
}

void CHTTable::InitIndexTable() {
    for (DWORD i = 0; i < kIndexRowCount; ++i) m_IndexMap[static_cast<LONG>(i)] = kIndexRows[i];
}

void CHTTable::InitRateTable() {
    for (const RateColumn &column : kRateColumns)
        for (int mcs = 0; mcs < column.count; ++mcs)
            m_RateMap[RateKey(column.width, column.guard, mcs)] = column.rates[mcs];
}

LONG CHTTable::GetDataRate(LONG bw40, LONG shortGI, LONG mcs, double *rate) const {
    if (!rate) return 0;
    // Width 20 has no MCS 32 or 33 rows, so those triples find nothing.
    auto found = m_RateMap.find(RateKey(bw40 ? "40" : "20", shortGI == 1 ? "400" : "800", mcs));
    if (found == m_RateMap.end()) return 0;
    *rate = found->second;
    return 1;
}

LONG CHTTable::GetIndexDataRate(LONG index, double *rate, LONG *number) const {
    if (!rate || !number) return 0;
    // Compared without sign, so a negative index is out of range too.
    if (static_cast<DWORD>(index) >= kIndexRowCount) return 0;
    auto found = m_IndexMap.find(index);
    if (found == m_IndexMap.end()) return 0;
    // from_chars reads the same digits whatever locale the caller's
    // process has set.
    const std::string &text = found->second;
    const char *end = text.data() + text.size();
    double parsedRate = 0;
    LONG parsedNumber = 0;
    auto [comma, rateError] = std::from_chars(text.data(), end, parsedRate);
    if (rateError != std::errc() || comma == end || *comma != ',') return 0;
    if (std::from_chars(comma + 1, end, parsedNumber).ec != std::errc()) return 0;
    *rate = parsedRate;
    *number = parsedNumber;
    return 1;
}

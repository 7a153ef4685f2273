// The rows follow the HT MCS tables of IEEE 802.11-2012 clause 20
// (equal-modulation MCS 0 to 31, and MCS 32), one line per spatial-stream
// group. The driver's own table, which this one must agree with, differs
// from the standard in two places: the 20 MHz short-guard rows of two
// streams carry three decimals, and MCS 33 at 40 MHz holds the driver's
// values rather than the standard's 81.0 and 90.0.
#include "softap/ht_table.h"

#include <charconv>
#include <cstring>

namespace {

constexpr int kMcsPerWidth20 = 32;  // MCS 0 to 31
constexpr int kMcsPerWidth40 = 34;  // MCS 0 to 33

// One column per width and guard interval, rows by MCS index.
struct RateColumn {
    int count;
    double rates[kMcsPerWidth40];
};

// Indexed by 2 * (40 MHz) + (short guard interval).
const RateColumn kRateColumns[] = {
    {kMcsPerWidth20,
     {6.5, 13.0, 19.5, 26.0, 39.0, 52.0, 58.5, 65.0,             //
      13.0, 26.0, 39.0, 52.0, 78.0, 104.0, 117.0, 130.0,         //
      19.5, 39.0, 58.5, 78.0, 117.0, 156.0, 175.5, 195.0,        //
      26.0, 52.0, 78.0, 104.0, 156.0, 208.0, 234.0, 260.0}},
    {kMcsPerWidth20,
     {7.2, 14.4, 21.7, 28.9, 43.3, 57.8, 65.0, 72.2,                      //
      14.444, 28.889, 43.333, 57.778, 86.667, 115.556, 130.0, 144.444,    //
      21.7, 43.3, 65.0, 86.7, 130.0, 173.3, 195.0, 216.7,                 //
      28.9, 57.8, 86.7, 115.6, 173.3, 231.1, 260.0, 288.9}},
    {kMcsPerWidth40,
     {13.5, 27.0, 40.5, 54.0, 81.0, 108.0, 121.5, 135.0,         //
      27.0, 54.0, 81.0, 108.0, 162.0, 216.0, 243.0, 270.0,       //
      40.5, 81.0, 121.5, 162.0, 243.0, 324.0, 364.5, 405.0,      //
      54.0, 108.0, 162.0, 216.0, 324.0, 432.0, 486.0, 540.0,     //
      6.0, 39.0}},
    {kMcsPerWidth40,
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

}  // namespace

CHTTable::CHTTable() = default;

CHTTable::~CHTTable() = default;

LONG CHTTable::GetDataRate(LONG bw40, LONG shortGI, LONG mcs, double *rate) const {
    if (!rate) return 0;
    const RateColumn &column = kRateColumns[(bw40 ? 2 : 0) + (shortGI == 1 ? 1 : 0)];
    // Width 20 has no MCS 32 or 33 rows, so those triples find nothing.
    if (mcs < 0 || mcs >= column.count) return 0;
    *rate = column.rates[mcs];
    return 1;
}

LONG CHTTable::GetIndexDataRate(LONG index, double *rate, LONG *number) const {
    if (!rate || !number) return 0;
    // Compared without sign, so a negative index is out of range too.
    if (static_cast<DWORD>(index) >= kIndexRowCount) return 0;
    // from_chars reads the same digits whatever locale the caller's
    // process has set.
    const char *text = kIndexRows[index];
    const char *end = text + std::strlen(text);
    double parsedRate = 0;
    LONG parsedNumber = 0;
    auto [comma, rateError] = std::from_chars(text, end, parsedRate);
    if (rateError != std::errc() || comma == end || *comma != ',') return 0;
    if (std::from_chars(comma + 1, end, parsedNumber).ec != std::errc()) return 0;
    *rate = parsedRate;
    *number = parsedNumber;
    return 1;
}

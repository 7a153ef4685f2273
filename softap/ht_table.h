// The 802.11n (HT) rate table. The driver reports an HT transmit rate as a
// code that carries the MCS index, the channel width and the guard
// interval; the table turns that triple into Mbit/s. The rows are constant
// data shared by every table object, so a table costs nothing to make and
// may be looked up from any thread: a status query makes one on its stack
// for each conversion.
#pragma once
#include <windows.h>

class CHTTable {
public:
    CHTTable();
    virtual ~CHTTable();
    CHTTable(const CHTTable &) = delete;
    CHTTable &operator=(const CHTTable &) = delete;

    // bw40 non-zero selects 40 MHz; shortGI 1 selects the 400 ns guard
    // interval (any other value the 800 ns one). 1 and *rate set when the
    // triple has a row; 0 and *rate unchanged when not (MCS 32 and 33 exist
    // for 40 MHz only, nothing above 33 exists).
    LONG GetDataRate(LONG bw40, LONG shortGI, LONG mcs, double *rate) const;
    // The rate and the number of index row 0 to 14; 0 for any other index
    // (outputs unchanged).
    LONG GetIndexDataRate(LONG index, double *rate, LONG *number) const;
};

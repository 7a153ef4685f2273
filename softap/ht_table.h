// The 802.11n (HT) rate table. The driver reports an HT transmit rate as a
// code that carries the MCS index, the channel width and the guard
// interval; the table turns that triple into Mbit/s. A status query builds a
// table on its stack for each conversion, looks one triple up and drops it,
// so the table holds nothing but its rows and never changes once built.
#pragma once
#include <windows.h>

#include <map>
#include <string>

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

    void InitTable();

private:
    void InitIndexTable();
    void InitRateTable();

    // "width,guard,mcs" (for example "40,400,15") to Mbit/s.
    std::map<std::string, double> m_RateMap;
    // index to "rate,number" (for example "54.0,20").
    std::map<LONG, std::string> m_IndexMap;
};

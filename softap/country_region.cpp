// The country-region tables and the operations around them.
//
// Lists are written as spans (first, last, step) so that each row reads like
// the regulatory table it comes from; the lists are expanded at compile time.
#include "softap/country_region.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "api/gvar.h"
#include "platform/adapter_discovery.h"
#include "platform/debug_log.h"

namespace {

struct Span {
    BYTE first;
    BYTE last;
    BYTE step;
};

struct ChannelList {
    BYTE channels[kMaxChannels5] = {};
    LONG count = 0;
};

// 2.4 GHz spans step by 1, 5 GHz spans by 4, unless a span says otherwise.
constexpr ChannelList Expand(std::initializer_list<Span> spans) {
    ChannelList list;
    for (const Span &s : spans)
        for (int c = s.first; c <= s.last; c += s.step) list.channels[list.count++] = static_cast<BYTE>(c);
    return list;
}
constexpr Span Band24(BYTE first, BYTE last) { return {first, last, 1}; }
constexpr Span Band5(BYTE first, BYTE last) { return {first, last, 4}; }
constexpr Span Band5Step2(BYTE first, BYTE last) { return {first, last, 2}; }

struct Band24Row {
    LONG region;
    ChannelList list;
};
constexpr Band24Row kBand24[] = {
    {0, Expand({Band24(1, 11)})}, {1, Expand({Band24(1, 13)})}, {2, Expand({Band24(10, 11)})},
    {3, Expand({Band24(10, 13)})}, {4, Expand({Band24(14, 14)})}, {5, Expand({Band24(1, 14)})},
    {6, Expand({Band24(3, 9)})}, {7, Expand({Band24(5, 13)})},
};

// Which chip families a 5 GHz row applies to.
enum class Models { Any, Qn16Qn17, Qn1300To1410 };
bool ModelMatches(Models models, LONG modelIndex) {
    switch (models) {
    case Models::Any: return true;
    case Models::Qn16Qn17: return modelIndex == MODEL_QN16 || modelIndex == MODEL_QN17;
    default: return modelIndex >= MODEL_QN1300 && modelIndex <= MODEL_QN1410;
    }
}

struct Band5Row {
    LONG region;
    Models models;
    ChannelList normal;
    ChannelList ieee80211h;  // without the channels that need radar detection
};
constexpr ChannelList kLow4 = Expand({Band5(36, 48)});
constexpr ChannelList kLow4Upper5 = Expand({Band5(36, 48), Band5(149, 165)});
constexpr Band5Row kBand5[] = {
    {0, Models::Any, Expand({Band5(36, 64), Band5(149, 165)}), kLow4Upper5},
    {1, Models::Any, Expand({Band5(36, 64), Band5(100, 140)}), kLow4},
    {2, Models::Any, Expand({Band5(36, 64)}), kLow4},
    {3, Models::Any, Expand({Band5(52, 64), Band5(149, 161)}), Expand({Band5(149, 161)})},
    {4, Models::Any, Expand({Band5(149, 165)}), Expand({Band5(149, 165)})},
    {5, Models::Any, Expand({Band5(149, 161)}), Expand({Band5(149, 161)})},
    {6, Models::Any, kLow4, kLow4},
    {7, Models::Any, Expand({Band5(36, 64), Band5(100, 140), Band5(149, 165)}), kLow4Upper5},
    {8, Models::Any, Expand({Band5(52, 64)}), {}},
    {9, Models::Qn16Qn17, Expand({Band5(34, 46)}), Expand({Band5(34, 46)})},
    {9, Models::Qn1300To1410, Expand({Band5(36, 64), Band5(100, 116), Band5(132, 140), Band5(149, 165)}),
     kLow4Upper5},
    {10, Models::Qn16Qn17, Expand({Band5Step2(34, 48), Band5(52, 64)}), Expand({Band5Step2(34, 48)})},
    {10, Models::Qn1300To1410, kLow4Upper5, kLow4Upper5},
    {11, Models::Qn1300To1410, Expand({Band5(36, 64), Band5(100, 120), Band5(149, 161)}),
     Expand({Band5(36, 48), Band5(149, 161)})},
    {12, Models::Qn1300To1410, Expand({Band5(36, 64), Band5(100, 140)}), kLow4},
    {13, Models::Qn1300To1410, Expand({Band5(52, 64), Band5(100, 140), Band5(149, 161)}),
     Expand({Band5(149, 161)})},
    {14, Models::Qn1300To1410, Expand({Band5(36, 64), Band5(100, 116), Band5(136, 140), Band5(149, 165)}),
     kLow4Upper5},
    {15, Models::Qn1300To1410, Expand({Band5(149, 173)}), Expand({Band5(149, 165)})},
    {16, Models::Qn1300To1410, Expand({Band5(36, 64), Band5(100, 140), Band5(149, 173)}), kLow4Upper5},
};

// Bit k of the driver's 5 GHz bitmap: after 165 the channels step by 2.
constexpr BYTE kSelfDefined5[kMaxChannels5] = {36,  40,  44,  48,  52,  56,  60,  64,  100, 104,
                                               108, 112, 116, 120, 124, 128, 132, 136, 140, 149,
                                               153, 157, 161, 165, 167, 169, 171, 173};
// What a self-defined 5 GHz list loses when "IEEE80211H" is 1 (ascending).
constexpr BYTE kIeee80211hFilter[] = {52, 56, 60, 64, 100, 104, 108, 112, 116, 120, 124, 128, 132, 136, 140, 169, 173};

void CopyList(const ChannelList &list, BYTE *out, LONG *count) {
    std::memcpy(out, list.channels, static_cast<size_t>(list.count));
    *count = list.count;
}

DWORD CountryRegionOid() {
    return SelectOid(gVar.nOSCode, QN_OID_802_11_QUERY_COUNTRY_REGION, QN_OID_QUERY_COUNTRY_REGION);
}

// The decimal text of a driver-key value read into size bytes, as a
// number; false when the key or the value does not read.
bool ReadSwitch(LPCSTR keyPath, LPCSTR valueName, DWORD size, LONG *number, bool *opened) {
    HKEY key = nullptr;
    *opened = RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_READ, &key) == ERROR_SUCCESS;
    if (!*opened) return false;
    BYTE data[129] = {};  // one byte more than the largest read, for the terminator
    if (size > sizeof(data) - 1) size = sizeof(data) - 1;
    DWORD length = size;
    DWORD type = 0;
    bool read = RegQueryValueExA(key, valueName, nullptr, &type, data, &length) == ERROR_SUCCESS;
    RegCloseKey(key);
    if (read) *number = std::strtol(reinterpret_cast<const char *>(data), nullptr, 10);
    return read;
}

}  // namespace

LONG SoftAP::QueryCountryRegion(DWORD *word, LONG *aSettable, LONG *bgSettable) {
    // A failed query keeps the caller's word (never a partial answer), and
    // the flags come from the word as it then stands.
    DWORD value = word ? *word : 0;
    DWORD answer = 0;
    ULONG returned = 0;
    LONG result = OIDQueryInfo(CountryRegionOid(), &answer, sizeof(answer), &returned);
    if (result) value = answer;
    if (word) *word = value;
    if (bgSettable) *bgSettable = (value & kRegion24FixedBit) ? 0 : 1;
    if (aSettable) *aSettable = (value & kRegion5FixedBit) ? 0 : 1;
    return result;
}

LONG SoftAP::GetSelfDefCtryRegnChns(LONG *selfDef24, BYTE *list24, LONG *count24, LONG *selfDef5, BYTE *list5,
                                    LONG *count5) {
    if (!selfDef24 || !list24 || !count24 || !selfDef5 || !list5 || !count5) return 0;
    *selfDef24 = 0;
    DWORD word = 0;
    ULONG returned = 0;
    if (!OIDQueryInfo(CountryRegionOid(), &word, sizeof(word), &returned)) return 0;
    if (static_cast<LONG>(Region24Of(word)) == kSelfDefinedRegion) *selfDef24 = 1;
    if (static_cast<LONG>(Region5Of(word)) == kSelfDefinedRegion) *selfDef5 = 1;

    SelfDefinedChannels bitmaps = {};
    if (!OIDQueryInfo(SelectOid(gVar.nOSCode, QN_OID_802_11_QUERY_SELFDEFINE_CHANNELS, QN_OID_QUERY_SELFDEFINE_CHANNELS),
                      &bitmaps, sizeof(bitmaps), &returned))
        return 0;
    DebugPrint("[Korvane] SoftAP::GetSelfDefCtryRegnChns(), self-defined channels = 0x%04X 0x%04X 0x%04X\n",
               bitmaps.bitmap24, static_cast<WORD>(bitmaps.bitmap5 & 0xFFFF), static_cast<WORD>(bitmaps.bitmap5 >> 16));

    LONG n = 0;
    for (DWORD j = 0; j < kMaxChannels24; ++j)
        if (bitmaps.bitmap24 & (1u << j)) list24[n++] = static_cast<BYTE>(j + 1);
    *count24 = n;
    n = 0;
    for (DWORD k = 0; k < kMaxChannels5; ++k)
        if (bitmaps.bitmap5 & (1u << k)) list5[n++] = kSelfDefined5[k];
    *count5 = n;
    return 1;
}

LONG SoftAP::FilterSelfDefChns(BYTE *out, LONG capacity, LONG *outCount, const BYTE *src, LONG srcCount) {
    if (!out || !outCount || (srcCount > 0 && !src) || capacity < srcCount) return 0;
    const LONG tableSize = static_cast<LONG>(sizeof(kIeee80211hFilter));
    LONG p = 0;
    LONG kept = 0;
    for (LONG i = 0; i < srcCount; ++i) {
        BYTE channel = src[i];
        for (LONG t = p; t < tableSize; ++t) {
            if (kIeee80211hFilter[t] == channel) {
                p = t + 1;
                break;
            }
            if (kIeee80211hFilter[t] > channel) {
                out[kept++] = channel;
                break;
            }
        }
    }
    *outCount = kept;
    return 1;
}

void SoftAP::GetCountryChannel(BYTE *list5, BYTE *list24, LONG *count24, LONG *count5, LONG region24,
                               LONG region5) {
    DebugPrint("[Korvane] --> SoftAP::GetCountryChannel()\n");
    if (!list5 || !list24 || !count24 || !count5) {
        DebugPrint("[Korvane] SoftAP::GetCountryChannel(): no channel list given\n");
        DebugPrint("[Korvane] <-- SoftAP::GetCountryChannel()\n");
        return;
    }
    *count24 = 0;
    *count5 = 0;

    // Region 30: the driver's self-defined channels, when it reports the
    // band as self-defined.
    auto selfDefined = [&](bool band24, BYTE *ownList24, LONG *ownCount24, BYTE *ownList5, LONG *ownCount5) {
        LONG selfDef24 = 0, selfDef5 = 0;
        if (!GetSelfDefCtryRegnChns(&selfDef24, ownList24, ownCount24, &selfDef5, ownList5, ownCount5)) {
            DebugPrint("[Korvane] SoftAP::GetCountryChannel(), GetSelfDefCtryRegnChns() return FALSE, Query oid "
                       "Failed!\n");
            return false;
        }
        if (band24 ? !selfDef24 : !selfDef5) {
            DebugPrint(band24 ? "[Korvane] SoftAP::GetCountryChannel(), Not support Self-define channels for country "
                                "region 30 on BG-band!\n"
                              : "[Korvane] SoftAP::GetCountryChannel(), Not support Self-define channels for country "
                                "region 30 on A-band!\n");
            return false;
        }
        return true;
    };

    BYTE own24[kMaxChannels24] = {};
    BYTE own5[kMaxChannels5] = {};
    LONG ownCount24 = 0, ownCount5 = 0;

    // 2.4 GHz
    if (region24 == kSelfDefinedRegion) {
        if (selfDefined(true, own24, &ownCount24, own5, &ownCount5)) {
            std::memcpy(list24, own24, static_cast<size_t>(ownCount24));
            *count24 = ownCount24;
        }
    } else {
        const Band24Row *row = nullptr;
        for (const Band24Row &r : kBand24)
            if (r.region == region24) row = &r;
        if (!row) {
            DebugPrint("[Korvane] SoftAP::GetCountryChannel(), nCountryRegion_11BG is invalid!\n");
            row = &kBand24[0];
        }
        CopyList(row->list, list24, count24);
    }

    // 5 GHz
    bool radarFree = CheckIEEE80211H() == 1;
    if (region5 == kSelfDefinedRegion) {
        if (selfDefined(false, own24, &ownCount24, own5, &ownCount5)) {
            if (!radarFree) {
                std::memcpy(list5, own5, static_cast<size_t>(ownCount5));
                *count5 = ownCount5;
            } else {
                BYTE filtered[kMaxChannels5] = {};
                LONG filteredCount = 0;
                if (FilterSelfDefChns(filtered, static_cast<LONG>(sizeof(filtered)), &filteredCount, own5,
                                      ownCount5)) {
                    std::memcpy(list5, filtered, static_cast<size_t>(filteredCount));
                    *count5 = filteredCount;
                } else {
                    DebugPrint("[Korvane] SoftAP::GetCountryChannel(), Qu5Ghz_11A_SelfDefine_FilterChn[] buffer "
                               "lenght is not enough!\n");
                }
            }
        }
    } else {
        bool known = false;
        const Band5Row *row = nullptr;
        for (const Band5Row &r : kBand5) {
            if (r.region != region5) continue;
            known = true;
            if (ModelMatches(r.models, m_Adapter.nModelIndex)) row = &r;
        }
        if (!known) {
            DebugPrint("[Korvane] SoftAP::GetCountryChannel(), nCountryRegion_11A is invalid!\n");
            row = &kBand5[0];
        }
        if (row) CopyList(radarFree ? row->ieee80211h : row->normal, list5, count5);
    }
    DebugPrint("[Korvane] <-- SoftAP::GetCountryChannel()\n");
}

LONG SoftAP::CheckIEEE80211H() {
    DebugPrint("[Korvane] --> SoftAP::CheckIEEE80211H()\n");
    char keyPath[kDriverKeyPathSize] = {};
    GetDriverKeyPath(keyPath);
    LONG number = 0;
    bool opened = false;
    LONG result = 0;
    if (ReadSwitch(keyPath, "IEEE80211H", 4, &number, &opened)) result = number == 1 ? 1 : 0;
    else if (opened) DebugPrint("RegQueryValueEx 'REGSTR_OP_MODE' failed\n");
    DebugPrint("[Korvane] SoftAP::CheckIEEE80211H() : %d\n", result);
    DebugPrint("[Korvane] <-- SoftAP::CheckIEEE80211H()\n");
    return result;
}

LONG SoftAP::CheckAllowBW40InBGBand() {
    char keyPath[kDriverKeyPathSize] = {};
    GetDriverKeyPath(keyPath);
    LONG number = 0;
    bool opened = false;
    if (ReadSwitch(keyPath, "AllowBW40InBGBand", 128, &number, &opened)) return number == 1 ? 1 : 0;
    if (!opened) {
        DebugPrint("[Korvane]RegOpenKeyEx failed\n");
        return 0;
    }
    DebugPrint("[Korvane]RegQueryValueEx 'REGSTR_ALLOW_BW40_IN_BG_BAND' failed\n");
    return 1;
}

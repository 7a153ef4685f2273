// The library's costs side by side, in one run:
//   1. the WPA passphrase mapping on each SHA-1 engine, against OpenSSL's
//      PKCS5_PBKDF2_HMAC_SHA1 and against the throughput limit (16384
//      compressions at the best single-compression time measured here);
//   2. a WPA-PSK KOVA_SetConfigData repeated with the same passphrase against
//      the first one (the mapping computed);
//   3. KOVA_SetConfigData and one status poll with DebugMode 0 against 3;
//   4. the profile store's list, add, load and save with 10, 100 and 1000
//      profiles stored, with the growth per tenfold, and the file rewrites
//      of one save; building one WLAN profile document.
// Times are the calling thread's CPU time, the best of interleaved rounds,
// so that a busy moment of a shared machine does not land on one side only.
//
//   bench_korvane_bench [rounds]
#include <openssl/evp.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/xp_access_point.h"
#include "nativewifi/profile_mgr.h"
#include "nativewifi/profile_xml.h"
#include "platform/pbkdf2_sha1.h"
#include "platform/psk_cache.h"
#include "platform/sha1.h"

namespace {

int g_rounds = 7;

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Seconds per call of each function, the best of the rounds; the functions
// take turns within every round.
std::vector<double> BestOf(const std::vector<std::function<void()>> &fns, int calls) {
    std::vector<double> best(fns.size(), 1e30);
    for (int r = 0; r < g_rounds; ++r)
        for (size_t i = 0; i < fns.size(); ++i) {
            double start = ThreadSeconds();
            for (int c = 0; c < calls; ++c) fns[i]();
            best[i] = std::min(best[i], (ThreadSeconds() - start) / calls);
        }
    return best;
}

const char *Verdict(bool met) { return met ? "met" : "NOT MET"; }

// ------------------------------------------------------------ 1. the mapping

struct Pair {
    std::string passphrase, ssid;
};
const std::vector<Pair> kPairs = {
    {"password", "IEEE"},
    {"ThisIsAPassword", "ThisIsASSID"},
    {"correct horse battery staple", "HomeNetwork"},
    {std::string(63, 'a'), std::string(32, 'Z')},
};

volatile BYTE g_sink;

void Ours(const Pair &in) {
    BYTE out[kPskOutputSize];
    PassphraseToPsk(in.passphrase.c_str(), reinterpret_cast<const BYTE *>(in.ssid.data()),
                    static_cast<DWORD>(in.ssid.size()), out);
    g_sink = out[0];
}

void OpenSsl(const Pair &in) {
    unsigned char out[kPskKeySize];
    PKCS5_PBKDF2_HMAC_SHA1(in.passphrase.data(), static_cast<int>(in.passphrase.size()),
                           reinterpret_cast<const unsigned char *>(in.ssid.data()), static_cast<int>(in.ssid.size()),
                           static_cast<int>(kPskIterations), sizeof(out), out);
    g_sink = out[0];
}

bool SameKeysAsOpenSsl() {
    for (const auto &in : kPairs) {
        BYTE ours[kPskOutputSize];
        unsigned char theirs[kPskKeySize];
        PassphraseToPsk(in.passphrase.c_str(), reinterpret_cast<const BYTE *>(in.ssid.data()),
                        static_cast<DWORD>(in.ssid.size()), ours);
        PKCS5_PBKDF2_HMAC_SHA1(in.passphrase.data(), static_cast<int>(in.passphrase.size()),
                               reinterpret_cast<const unsigned char *>(in.ssid.data()),
                               static_cast<int>(in.ssid.size()), static_cast<int>(kPskIterations), sizeof(theirs),
                               theirs);
        if (std::memcmp(ours, theirs, sizeof(theirs)) != 0) return false;
    }
    return true;
}

// The time of one compression on this engine: as one long chain of blocks
// (each waits for the one before) and as independent compressions of two
// and of four states in turn (the processor may overlap them).
struct CompressionTimes {
    double chained, two, four;
    double best() const { return std::min({chained, two, four}); }
};

// The compression measurements, to run in the same rounds as the mappings.
struct CompressionRuns {
    BYTE data[64 * 256];
    DWORD states[4][5] = {};
    Sha1BlocksFn blocks;
    explicit CompressionRuns(Sha1BlocksFn fn) : blocks(fn) {
        for (size_t i = 0; i < sizeof(data); ++i) data[i] = static_cast<BYTE>(i * 31 + 7);
    }
    // 256 compressions each call.
    void chained() { blocks(states[0], data, 256); }
    void independent(int n) {
        for (int b = 0; b < 256 / n; ++b)
            for (int k = 0; k < n; ++k) blocks(states[k], data + 64 * ((b * n + k) & 255), 1);
    }
};

void MappingFigures() {
    std::printf("1. Passphrase mapping (4096 iterations, 2 blocks = 16384 SHA-1 compressions), us per mapping\n");
    if (!SameKeysAsOpenSsl()) {
        std::printf("   FAIL: the keys differ from OpenSSL's\n");
        std::exit(1);
    }
    const Sha1Engine saved = Sha1CurrentEngine();
    std::printf("   %-16s %10s %10s %12s %10s %10s\n", "engine", "ours", "OpenSSL", "limit", "ours/OSSL",
                "ours/limit");
    for (Sha1Engine engine : {SHA1_ENGINE_SHA_NI, SHA1_ENGINE_PORTABLE}) {
        const char *name = engine == SHA1_ENGINE_SHA_NI ? "SHA extensions" : "portable";
        if (!Sha1UseEngine(engine)) {
            std::printf("   %-16s (not on this processor)\n", name);
            continue;
        }
        // The compressions are timed in the same rounds as the mappings, so
        // that both see the machine alike, each for about as long.
        auto runs = std::make_unique<CompressionRuns>(Sha1CurrentBlocks());
        const int mappings = engine == SHA1_ENGINE_SHA_NI ? 10 : 3, compressionRuns = 16 * mappings;
        auto repeat = [&](auto fn) {
            return [fn, compressionRuns] {
                for (int i = 0; i < compressionRuns; ++i) fn();
            };
        };
        auto ours = [] {
            for (const auto &in : kPairs) Ours(in);
        };
        auto openssl = [] {
            for (const auto &in : kPairs) OpenSsl(in);
        };
        CompressionRuns &r = *runs;
        std::vector<double> t = BestOf({ours, openssl, repeat([&r] { r.chained(); }),
                                        repeat([&r] { r.independent(2); }), repeat([&r] { r.independent(4); })},
                                       mappings);
        g_sink = static_cast<BYTE>(r.states[0][0] ^ r.states[3][4]);
        const double compressionsPerCall = 256.0 * compressionRuns;
        const CompressionTimes c = {t[2] / compressionsPerCall, t[3] / compressionsPerCall,
                                    t[4] / compressionsPerCall};
        const double mapping = t[0] / kPairs.size(), theirs = t[1] / kPairs.size(), limit = 16384 * c.best();
        std::printf("   %-16s %10.1f %10.1f %12.1f %10.3f %10.3f", name, mapping * 1e6, theirs * 1e6, limit * 1e6,
                    mapping / theirs, mapping / limit);
        if (engine == SHA1_ENGINE_SHA_NI) std::printf("   goal <= 1.1x limit: %s", Verdict(mapping / limit <= 1.1));
        std::printf("\n   %-16s one compression: %.1f ns chained, %.1f ns two at a time, %.1f ns four at a time;"
                    " mapping %.1f ns per compression\n",
                    "", c.chained * 1e9, c.two * 1e9, c.four * 1e9, mapping / 16384 * 1e9);
    }
    Sha1UseEngine(saved);
}

// ------------------------------------------------------ 2. and 3. the exports

using kvbench::OpenVariant;
using AccessPoint = kvbench::XpAccessPoint;

void RepeatedApplyFigures() {
    std::printf("\n2. WPA2-PSK KOVA_SetConfigData (DebugMode 0), us per call\n");
    AccessPoint ap(0);
    const pApConfigData psk = kvtest::setconfig::wpa2PskConfig();
    ap.apply(psk);
    auto first = [&] {
        ClearPskCache();
        ap.apply(psk);
    };
    auto repeated = [&] { ap.apply(psk); };
    std::vector<double> t = BestOf({first, repeated}, 20);
    std::printf("   first (mapping computed): %10.1f\n   repeated, same passphrase: %8.1f\n", t[0] * 1e6, t[1] * 1e6);
    std::printf("   first / repeated: %.1fx   goal >= 20x: %s\n", t[0] / t[1], Verdict(t[0] / t[1] >= 20));
}

// Seconds per call of fn, run calls times.
template <class F> double TimeCalls(int calls, F &&fn) {
    double start = ThreadSeconds();
    for (int c = 0; c < calls; ++c) fn(c);
    return (ThreadSeconds() - start) / calls;
}

void DebugModeFigures() {
    std::printf("\n3. DebugMode 0 against DebugMode 3 (XP, open configuration), us per call\n");
    const pApConfigData a = OpenVariant(0), b = OpenVariant(1);
    const int calls = 400;
    // One library state at a time: each round builds the access point of one
    // DebugMode, times it, and drops it, the two modes taking turns.
    double apply[2] = {1e30, 1e30}, poll[2] = {1e30, 1e30};
    for (int r = 0; r < g_rounds; ++r) {
        for (int m = 0; m < 2; ++m) {
            AccessPoint ap(m ? 3 : 0);
            ap.apply(a);
            // Alternating between the two variants makes every compared
            // setting differ on each call.
            apply[m] = std::min(apply[m], TimeCalls(calls, [&](int c) { ap.apply((c & 1) ? b : a); }));
            poll[m] = std::min(poll[m], TimeCalls(calls, [&](int) { ap.poll(); }));
        }
    }
    std::printf("   %-22s %10s %10s %8s\n", "", "mode 0", "mode 3", "3 / 0");
    std::printf("   %-22s %10.1f %10.1f %8.2f   goal >= 1.4x: %s\n", "KOVA_SetConfigData", apply[0] * 1e6,
                apply[1] * 1e6, apply[1] / apply[0], Verdict(apply[1] / apply[0] >= 1.4));
    std::printf("   %-22s %10.1f %10.1f %8.2f\n", "status poll", poll[0] * 1e6, poll[1] * 1e6, poll[1] / poll[0]);
}

// ------------------------------------------------------ 4. the profile store

constexpr char kAdapter[] = "\\\\.\\Wireless";

ProfileData StoredProfile(int i) {
    ProfileData p = {};
    std::snprintf(p.ProfileName, sizeof(p.ProfileName), "Profile %04d", i);
    std::snprintf(reinterpret_cast<char *>(p.SSID), sizeof(p.SSID), "Network-%04d", i);
    p.SSIDLength = static_cast<ULONG>(std::strlen(reinterpret_cast<char *>(p.SSID)));
    p.NetworkType = 1;
    p.AuthMode = 7;
    p.CipherMode = 6;
    p.Channel = 2437000;
    std::snprintf(reinterpret_cast<char *>(p.WPAPSK), sizeof(p.WPAPSK), "passphrase of network %d", i);
    p.WPAPSKLength = static_cast<ULONG>(std::strlen(reinterpret_cast<char *>(p.WPAPSK)));
    if (i % 4 == 3) {  // every fourth an 802.1X profile with an EAP blob
        p.AuthMode = 6;
        p.Use8021X = 1;
        std::snprintf(p.ID, sizeof(p.ID), "user%d", i);
        std::snprintf(p.Password, sizeof(p.Password), "password %d", i);
        p.EapConfigBlobLen = 120;
        for (ULONG b = 0; b < p.EapConfigBlobLen; ++b) p.EapConfigBlob[b] = static_cast<BYTE>(b * 13 + i);
    }
    return p;
}

struct StoreTimes {
    double list, add, load, save;
    // Whole-file rewrites per save of a stored profile: of the profile file
    // and of the blob file.
    double profileRewrites, blobRewrites;
};

// The library's state on a Vista machine with count profiles stored.
StoreTimes TimeStore(int count) {
    sim::Machine machine;
    sim::ScopedMachine scope{machine};
    machine.files.write(machine.programDirectory() + "Korvane.ini", "[Settings]\r\nDebugMode=0\r\n");
    auto app = std::make_unique<CKorvaneApp>();
    StoreTimes best{1e30, 1e30, 1e30, 1e30, 0, 0};
    {
        CNativeWiFiProfMgr mgr(4, 1, nullptr);
        const CNativeWiFiProfIni names(4, 1);
        const std::string profileFile = names.BuildFileName(kAdapter + 4, kProfileFile),
                          blobFile = names.BuildFileName(kAdapter + 4, kProfileBlobFile);
        for (int i = 0; i < count; ++i) {
            ProfileData p = StoredProfile(i);
            mgr.SaveProfile(p.ProfileName, &p, 0, kAdapter);
        }
        std::vector<ProfileData> records(count + 8);
        const int loads = std::max(20, 2000 / count);
        for (int r = 0; r < g_rounds; ++r) {
            // List: the count, then every record.
            best.list = std::min(best.list, TimeCalls(1, [&](int) {
                LONG n = 0;
                mgr.EnumerateProfiles(nullptr, &n, 0, kAdapter);
                mgr.EnumerateProfiles(records.data(), &n, 0, kAdapter);
            }));
            // Add: a profile of a new name, five times; they go again untimed.
            best.add = std::min(best.add, TimeCalls(5, [&](int c) {
                ProfileData p = StoredProfile(count + c);
                mgr.SaveProfile(p.ProfileName, &p, 0, kAdapter);
            }));
            for (int c = 0; c < 5; ++c) mgr.DeleteProfile(StoredProfile(count + c).ProfileName, 0, kAdapter);
            best.load = std::min(best.load, TimeCalls(loads, [&](int c) {
                ProfileData p = {};
                mgr.ReadProfileData(&p, StoredProfile((c * 7) % count).ProfileName, 0, kAdapter);
            }));
            const long profileBefore = machine.files.rewrites(profileFile), blobBefore = machine.files.rewrites(blobFile);
            best.save = std::min(best.save, TimeCalls(4, [&](int c) {
                ProfileData p = StoredProfile((c * 7) % count);
                mgr.SaveProfile(p.ProfileName, &p, 0, kAdapter);
            }));
            best.profileRewrites = (machine.files.rewrites(profileFile) - profileBefore) / 4.0;
            best.blobRewrites = (machine.files.rewrites(blobFile) - blobBefore) / 4.0;
        }
    }
    app.reset();
    return best;
}

void StoreFigures() {
    std::printf("\n4. Profile store (WPA2-PSK profiles, every fourth 802.1X with an EAP blob; EncryptedPassword on),"
                " us per operation\n");
    const int counts[] = {10, 100, 1000};
    StoreTimes t[3];
    for (int i = 0; i < 3; ++i) t[i] = TimeStore(counts[i]);
    std::printf("   %-6s %12s %12s %12s %10s %10s   goal\n", "", "10", "100", "1000", "x 10>100", "x 100>1000");
    const struct {
        const char *name;
        double StoreTimes::*field;
    } rows[] = {{"list", &StoreTimes::list}, {"add", &StoreTimes::add}, {"load", &StoreTimes::load},
                {"save", &StoreTimes::save}};
    for (const auto &row : rows) {
        double a = t[0].*row.field, b = t[1].*row.field, c = t[2].*row.field;
        std::printf("   %-6s %12.1f %12.1f %12.1f %10.2f %10.2f   x 10>100 <= 12: %s\n", row.name, a * 1e6, b * 1e6,
                    c * 1e6, b / a, c / b, Verdict(b / a <= 12));
    }
    std::printf("   listing 1000 profiles: %.3f s   goal <= 1 s: %s\n", t[2].list, Verdict(t[2].list <= 1.0));
    // Four saves, of which one has an EAP blob.
    std::printf("   rewrites per save (1000 profiles): profile file %.2f, blob file %.2f (rewritten only when a"
                " blob changes)   goal 1: %s\n",
                t[2].profileRewrites, t[2].blobRewrites, Verdict(t[2].profileRewrites == 1.0));
}

// One WLAN profile document of a WPA2-PSK record and of a WPA2 PEAP-MSCHAPv2
// record, into the caller's buffers as the connection passes them.
void DocumentFigures() {
    std::printf("\n5. WLAN profile document (BuildProfileXml), us per document\n");
    sim::Machine machine;
    sim::ScopedMachine scope{machine};
    auto app = std::make_unique<CKorvaneApp>();
    CWlanProfileXml builder{nullptr, nullptr};
    ProfileData psk = StoredProfile(1), peap = StoredProfile(3);
    peap.EapConfigBlobLen = 0;
    peap.AuthenProtocol = 0;
    peap.TunnelProtocol = 26;
    std::strcpy(peap.ServerName, "radius.example.com");
    static WCHAR name[kWlanProfileNameUnits], document[kWlanProfileXmlUnits], user[kWlanUserXmlUnits];
    LONG bssType = 0;
    bool built = true;
    auto build = [&](const ProfileData &p) {
        return [&, p] {
            built = builder.BuildProfileXml(name, &p, &bssType, document, user, nullptr, nullptr) && built;
        };
    };
    std::vector<double> t = BestOf({build(psk), build(peap)}, 200);
    std::printf("   WPA2-PSK %10.1f\n   WPA2 PEAP %9.1f%s\n", t[0] * 1e6, t[1] * 1e6,
                built ? "" : "   (a document was refused)");
    app.reset();
}

}  // namespace

int main(int argc, char **argv) {
    if (argc > 1) g_rounds = std::max(1, std::atoi(argv[1]));
    MappingFigures();
    RepeatedApplyFigures();
    DebugModeFigures();
    StoreFigures();
    DocumentFigures();
    return 0;
}

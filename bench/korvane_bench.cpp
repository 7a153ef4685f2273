// The library's costs side by side, in one run:
//   1. the WPA passphrase mapping on each SHA-1 engine, against OpenSSL's
//      PKCS5_PBKDF2_HMAC_SHA1 and against its limit, 16384 compressions at
//      the two-in-flight time (bench/mapping_figures.h);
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

#include "bench/mapping_figures.h"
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

// ------------------------------------------------------------ 1. the mapping

kvbench::Timing BenchTiming() { return kvbench::Timing{ThreadSeconds, g_rounds}; }

std::vector<double> BestOf(const std::vector<std::function<void()>> &fns, int calls) {
    return kvbench::BestOf(BenchTiming(), fns, calls);
}

using kvbench::Verdict;

void OpenSslKey(const kvbench::Pair &in, BYTE key[kPskKeySize]) {
    PKCS5_PBKDF2_HMAC_SHA1(in.passphrase.data(), static_cast<int>(in.passphrase.size()),
                           reinterpret_cast<const unsigned char *>(in.ssid.data()), static_cast<int>(in.ssid.size()),
                           static_cast<int>(kPskIterations), static_cast<int>(kPskKeySize), key);
}

void MappingFigures() {
    const kvbench::Reference openssl = {"OpenSSL", OpenSslKey};
    if (!kvbench::MappingFigures(BenchTiming(), &openssl)) std::exit(1);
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

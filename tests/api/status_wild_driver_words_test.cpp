// The status poll over driver words far outside what a radio reports: the
// noise level is formed without overflow (the UndefinedBehaviorSanitizer
// build checks the arithmetic) and its quality stays within 0 to 100.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "ap_fixture.h"
#include "softap/wlan_status.h"

namespace {

constexpr LONG kLeast = std::numeric_limits<LONG>::min();
constexpr LONG kMost = std::numeric_limits<LONG>::max();

class WildDriverWords : public kvtest::AccessPointTest {};

TEST_F(WildDriverWords, NoiseLevelKeepsWithinItsRange) {
    struct Row {
        const char *name;
        LONG model;
        DWORD noiseWord, snr;
        LONG noise, quality;
    } rows[] = {
        {"legacy family, least noise word", 2, 0x80000000u, 30, kLeast, 0},
        {"legacy family, greatest noise word", 2, 0x7FFFFFFFu, 30, kMost - 143, 100},
        {"legacy family, usual word", 2, 50, 30, 50 - 143, 23},
        {"802.11n family, greatest SNRs", 4, 50, 0x7FFFFFFFu, kLeast, 0},
        {"802.11n family, SNRs read as the least LONG", 4, 50, 0x80000000u, kMost - 79, 100},
        {"802.11n family, usual SNR", 4, 50, 30, -80 - 30, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        if (lib) deInitial();
        lib.reset();
        bringUp(row.model);
        driver.setDword("noiseLevel", row.noiseWord);
        driver.setDword("rssi", static_cast<DWORD>(-80));
        driver.setDword("rssi2", static_cast<DWORD>(-85));
        driver.setDword("rssi3", static_cast<DWORD>(-85));
        driver.setDword("snr0", row.snr);
        driver.setDword("snr1", row.snr);
        ApWLANStatus status;
        std::memset(&status, 0, sizeof(status));
        ASSERT_EQ(kvtest::call<LONG(ApWLANStatus *)>(*lib, "KOVA_QueryApWLANStatus", &status), 1);
        EXPECT_EQ(status.Noise, row.noise);
        EXPECT_EQ(status.NoiseQuality, row.quality);
    }
}

}  // namespace

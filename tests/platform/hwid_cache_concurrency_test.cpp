// The HWID cache under concurrent first searches: it is loaded once, every
// search sees the whole table, and a release between searches loads it
// afresh. Run under ThreadSanitizer (a race on the cache) and LeakSanitizer
// (a second table that nobody frees) as well as plainly.
#include <gtest/gtest.h>

#include <cstring>
#include <latch>
#include <thread>
#include <vector>

#include "driver/replacement_driver.h"
#include "library_state_fixture.h"
#include "platform/adapter_discovery.h"

namespace {

constexpr int kThreads = 8;

// Eight patterns before the one that matches, so that loading takes long
// enough for the first searches to overlap.
std::string hwidIni(const std::string &matching) {
    std::string body = "[QN1100]\r\n";
    for (int n = 1; n <= 8; ++n) body += "DeviceID_" + std::to_string(n) + "=NOMATCH_" + std::to_string(n) + "\r\n";
    return body + "[QN1300]\r\nDeviceID_1=" + matching + "\r\n";
}

struct SearchResult {
    LONG rc = 0;
    LONG count = -1;
    AdapterRecord record{};
};

// kThreads first searches at once; each thread's own list and answer.
std::vector<SearchResult> searchTogether() {
    std::vector<SearchResult> results(kThreads);
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            std::vector<BYTE> bytes(AdapterListSize(1), 0xCC);
            auto *list = reinterpret_cast<AdapterList *>(bytes.data());
            start.arrive_and_wait();
            results[i].rc = GetAvailableAdapters(list, 1);
            results[i].count = list->nCount;
            std::memcpy(&results[i].record, &list->records[0], sizeof(AdapterRecord));
        });
    for (auto &t : threads) t.join();
    return results;
}

class HwidCacheConcurrencyTest : public kvtest::LibraryStateTest {};

TEST_F(HwidCacheConcurrencyTest, ConcurrentFirstSearchesLoadTheTableOnce) {
    sim::driver::addMakerAdapter(machine);
    writeHwidIni(hwidIni("pci\\ven_1814&dev_0781"));

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        auto results = searchTogether();
        for (int i = 0; i < kThreads; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(results[i].rc, 1);
            ASSERT_EQ(results[i].count, 1);
            EXPECT_STREQ(results[i].record.szHardwareIdPattern, "PCI\\VEN_1814&DEV_0781");
            EXPECT_EQ(results[i].record.nModelIndex, MODEL_QN1300);
        }
        ASSERT_TRUE(gVar.bHwidTableLoaded);
        ASSERT_NE(gVar.pHwidTable, nullptr);
        EXPECT_EQ(gVar.pHwidTable->nCount, 9);
        // The next round starts from an empty cache again, as after
        // KOVA_DeInitial.
        ReleaseHwidTable();
    }
}

TEST_F(HwidCacheConcurrencyTest, ReleaseBetweenConcurrentSearchesLoadsTheChangedFile) {
    sim::driver::addMakerAdapter(machine);
    writeHwidIni(hwidIni("pci\\ven_1814&dev_0781"));
    searchTogether();

    // Searches and a release racing: each search sees either the old or the
    // new table whole, never a freed one.
    writeHwidIni(hwidIni("NOTHING_HERE"));
    std::thread releaser([] { ReleaseHwidTable(); });
    auto results = searchTogether();
    releaser.join();
    for (int i = 0; i < kThreads; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(results[i].rc, 1);
        EXPECT_TRUE(results[i].count == 0 || results[i].count == 1) << results[i].count;
    }

    // After a release the changed file is what counts.
    ReleaseHwidTable();
    for (const auto &r : searchTogether()) {
        EXPECT_EQ(r.rc, 1);
        EXPECT_EQ(r.count, 0);
    }
}

}  // namespace

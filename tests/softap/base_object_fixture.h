// The base access-point object on a machine of the chosen Windows version,
// with the library's state built and the maker's adapter selected; for the
// operations shared by both generations, whichever class runs them.
#pragma once
#include <gtest/gtest.h>

#include "driver/replacement_driver.h"
#include "softap/softap.h"
#include "tests/api/ap_fixture.h"
#include "tests/platform/library_state_fixture.h"

namespace kvtest {

class BaseObjectTest : public LibraryStateTest {
protected:
    void SetUp() override { bootOn(5, 1, 2600); }
    // Rebuilds the library's state for the version and selects the adapter
    // again; the driver's request log starts empty.
    void bootOn(DWORD major, DWORD minor, DWORD build) {
        machine.setWindows(major, minor, build);
        start();
        AdapterRecord record = recordOf(*adapter);
        ASSERT_EQ(ap.AdapterSelect(&record, 0, 0), 1);
        drv->clearRequests();
    }

    sim::Adapter *adapter = &sim::driver::addMakerAdapter(machine);
    sim::driver::ReplacementDriver *drv = &sim::driver::driverOf(*adapter);
    SoftAP ap{gVar.pRegistryClient};
};

}  // namespace kvtest

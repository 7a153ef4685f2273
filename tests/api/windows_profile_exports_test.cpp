// The exports for the Windows profiles of the access point, through the
// library as the caller loads it: their guard families, and the older
// object's answers on Windows XP.
#include <gtest/gtest.h>

#include "ap_fixture.h"

using kvtest::call;

namespace {

class WindowsProfileExports : public kvtest::AccessPointTest {
protected:
    LONG deleteAll() { return call<LONG()>(*lib, "KOVA_DeleteVistaWindowsProfile"); }
    LONG deleteQuenta() { return call<LONG()>(*lib, "KOVA_WlanDeleteAllQuentaWindowsProfiles"); }
    void set(LPCSTR ssid, LONG length) { call<void(LPCSTR, LONG)>(*lib, "KOVA_SetVistaWindowsProfile", ssid, length); }
};

TEST_F(WindowsProfileExports, GuardsAnswerBeforeTheObjectIsReached) {
    load();
    EXPECT_EQ(deleteAll(), -2);
    EXPECT_EQ(deleteQuenta(), -2);
    set("Lab", 3);
    ASSERT_EQ(initial(), 1);
    EXPECT_EQ(deleteAll(), -9);
    EXPECT_EQ(deleteQuenta(), -9);
    ASSERT_EQ(select(kvtest::recordOf(adapter)), 1);
    driver.beAnotherMakersDriver();
    EXPECT_EQ(deleteAll(), 5) << "no driver probe in this family";
    EXPECT_EQ(deleteQuenta(), -11);
}

TEST_F(WindowsProfileExports, OnXpTheObjectHasNoWindowsProfiles) {
    bringUp();
    EXPECT_EQ(deleteAll(), 5);
    EXPECT_EQ(deleteQuenta(), 0);
    set("Lab", 3);
    set(nullptr, 3);
    EXPECT_EQ(kvtest::withoutProbe(driver).size(), 0u);
}

}  // namespace

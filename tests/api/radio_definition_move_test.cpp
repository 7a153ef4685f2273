// The adapter's radio property definition is moved (to a parking key while
// the adapter is an access point, and back) and never lost: its original is
// deleted only once the copy reads back whole, also when the copy went
// through the registry service, which reports nothing back. Here the
// service is a 64-bit process on 64-bit Windows, so a copy it makes of the
// 32-bit library's Software key lands in the other view.
#include <gtest/gtest.h>

#include "api/exports_defaults.h"
#include "child_rig.h"

using kvtest::Generation;
using kvtest::Rig;

namespace {

TEST(RadioDefinitionMove, ACopyThatDoesNotReadBackLeavesTheOriginal) {
    for (Generation g : {Generation::Xp, Generation::Seven}) {
        SCOPED_TRACE(kvtest::nameOf(g));
        Rig r(g, kvtest::RigOptions{true, true});
        r.machine.setArchitecture(true);
        r.machine.registryService.sees32BitView = false;
        ASSERT_EQ(r.bringUp(), "");
        const std::string radio = r.adapter.classKey() + "\\NDI\\params\\Radio";

        KV_EXPORT(*r.lib, KOVA_InitAPSettings)();
        KV_EXPORT(*r.lib, KOVA_RestoreStationSetting)();

        // Wherever the definition was left, it is whole in one place the
        // library reads.
        EXPECT_EQ(r.machine.registry.stringValue(radio, "ParamDesc"), "Radio");
        EXPECT_EQ(r.machine.registry.stringValue(radio + "\\enum", "0"), "Off");
        KV_EXPORT(*r.lib, KOVA_DeInitial)();
    }
}

}  // namespace

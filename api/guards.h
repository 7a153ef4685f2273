// The guard rule of the exported functions, written once. An export names
// its family and its one call:
//
//     KOVA_EXPORT LONG KOVA_QueryOPMode() {
//         return guard::Boolean([](SoftAP &ap) { return ap.QueryOPMode(); });
//     }
//
// The checks run in a fixed order and the first that fails ends the call
// with the family's failure value:
//   1. ready: KOVA_Initial accepted the caller tag and, for an export that
//      reaches the access-point object, the object exists;
//   2. device: the selected adapter's device path opens and, for an export
//      that reaches the access-point object, the object holds the selected
//      adapter record (it starts without one and takes one from
//      KOVA_AdapterSelect, unless a Vista driver does not answer the probe);
//   3. driver (the probe families only): the driver answers its private
//      firmware-version query.
//
//   family          failure values (ready / device / driver)
//   Coded           -2 / -9
//   CodedProbe      -2 / -9 / -11
//   Boolean         0
//   BooleanProbe    0
//   NoResult        the call is skipped
//
// An export that writes through caller pointers (or reads a record through
// one) names them with Given: a null one ends the call, once the checks
// have passed, with the export's failure value (the family's, or the one
// the export states) and a log line naming the export, on every generation
// alike, before anything is asked of the driver:
//
//     return guard::Boolean(guard::Given("KOVA_QuerySWRadioState", swOn, hwOn),
//                           [&](SoftAP &ap) { return ap.QuerySWRadioState(swOn, hwOn); });
//
// The families whose name ends in Adapter use only the selected adapter
// record (its device path), not the access-point object, and keep working
// after KOVA_DeInitial; their callable receives the record instead.
#pragma once
#include <windows.h>

#include "api/gvar.h"
#include "platform/adapter_record.h"
#include "softap/softap.h"

namespace guard {

enum class Outcome { Pass, NotReady, DeviceGone, DriverSilent };

enum : LONG {
    kNotInitialised = -2,
    kDeviceGone = -9,
    kDriverSilent = -11,
};

// Runs the checks in order; the selected adapter's device path is the one
// tested, whatever record an export is given.
Outcome Check(bool needsObject, bool probeDriver);

// The selected adapter record of gVar.
const AdapterRecord &Selected();

// The caller pointers an export needs.
class Given {
public:
    template <class... P>
    explicit Given(LPCSTR exportName, P *...pointers) : name_(exportName), all_(((pointers != nullptr) && ...)) {}
    // True when every pointer was given; otherwise logs a line naming the
    // export.
    bool Present() const;

private:
    LPCSTR name_;
    bool all_;
};

inline LONG CodedFailure(Outcome outcome) {
    switch (outcome) {
    case Outcome::NotReady: return kNotInitialised;
    case Outcome::DeviceGone: return kDeviceGone;
    default: return kDriverSilent;
    }
}

template <class F> LONG Coded(F &&call) {
    Outcome o = Check(true, false);
    return o == Outcome::Pass ? call(*gVar.pSoftAP) : CodedFailure(o);
}

template <class F> LONG CodedProbe(F &&call) {
    Outcome o = Check(true, true);
    return o == Outcome::Pass ? call(*gVar.pSoftAP) : CodedFailure(o);
}

template <class F> LONG Boolean(F &&call) {
    return Check(true, false) == Outcome::Pass ? call(*gVar.pSoftAP) : 0;
}

template <class F> LONG BooleanProbe(F &&call) {
    return Check(true, true) == Outcome::Pass ? call(*gVar.pSoftAP) : 0;
}

template <class F> void NoResult(F &&call) {
    if (Check(true, false) == Outcome::Pass) call(*gVar.pSoftAP);
}

// The same families with the export's pointers; the coded families also take
// the export's own failure value for a missing one.
template <class F> LONG Coded(const Given &given, LONG failure, F &&call) {
    return Coded([&](SoftAP &ap) { return given.Present() ? call(ap) : failure; });
}

template <class F> LONG CodedProbe(const Given &given, LONG failure, F &&call) {
    return CodedProbe([&](SoftAP &ap) { return given.Present() ? call(ap) : failure; });
}

template <class F> LONG Boolean(const Given &given, F &&call) {
    return Boolean([&](SoftAP &ap) { return given.Present() ? call(ap) : 0; });
}

template <class F> LONG BooleanProbe(const Given &given, F &&call) {
    return BooleanProbe([&](SoftAP &ap) { return given.Present() ? call(ap) : 0; });
}

template <class F> void NoResult(const Given &given, F &&call) {
    NoResult([&](SoftAP &ap) {
        if (given.Present()) call(ap);
    });
}

template <class F> LONG CodedAdapter(F &&call) {
    Outcome o = Check(false, false);
    return o == Outcome::Pass ? call(Selected()) : CodedFailure(o);
}

template <class F> LONG BooleanAdapter(F &&call) {
    return Check(false, false) == Outcome::Pass ? call(Selected()) : 0;
}

template <class F> LONG CodedAdapter(const Given &given, LONG failure, F &&call) {
    return CodedAdapter([&](const AdapterRecord &a) { return given.Present() ? call(a) : failure; });
}

template <class F> LONG BooleanAdapter(const Given &given, F &&call) {
    return BooleanAdapter([&](const AdapterRecord &a) { return given.Present() ? call(a) : 0; });
}

// The exports without a guard: a missing pointer gives failure.
template <class F> LONG Unguarded(const Given &given, LONG failure, F &&call) {
    return given.Present() ? call() : failure;
}

// "Normalised to 1 / 0": any non-zero result of the callee is 1.
inline LONG OneOrZero(LONG result) { return result != 0 ? 1 : 0; }

}  // namespace guard

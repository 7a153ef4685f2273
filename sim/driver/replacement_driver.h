// The replacement for the maker's miniport driver: what answers behind an
// adapter's device path ("\\.\{NetCfgInstanceId}").
//
// The stand-in's DeviceIoControl hands every request on an opened device to
// the adapter's driver (Adapter::driver). The driver answers
// IOCTL_NDIS_QUERY_GLOBAL_STATS whose input is a 4-byte identifier: a query
// writes the identifier's current value into the output buffer, a set (an
// identifier carrying the set mark 0x00800000) takes the output buffer as the
// new value. Values live in named items ("opMode", "configuration", ...), so a
// set is seen by the next query through any identifier of the same item, in
// either numbering (2000/XP 0x0D71/0x0DF1, Vista 0xFF0C/0xFF71/0xFF8C).
//
// A test adds an adapter with the maker's driver in one line:
//     auto &adapter = sim::driver::addMakerAdapter(machine);
//     auto &drv = sim::driver::driverOf(adapter);
// scripts failures (failOid, answerOid, failNth, vanish,
// beAnotherMakersDriver), runs the library, and reads drv.requests().
//
// Identifiers the driver does not know are refused as an NDIS miniport
// refuses an unsupported OID: the control call fails with
// kRefusedIdentifierError.
//
// The driver is of the machine's generation, read at each request: behind
// Windows 2000/XP (major version 5) the NDIS 5 driver answers the private
// 0x0D71/0x0DF1 identifiers and the published 802.11 ones
// (OID_802_11_*); behind Vista and later the Native Wi-Fi driver answers the
// private 0xFF0C/0xFF71/0xFF8C/0xFFF1 identifiers, the Native Wi-Fi ones
// (OID_DOT11_*) and the standard numbers with the Vista set mark
// (0xFF81nnnn). Each refuses the other generation's identifiers as unknown;
// the general NDIS and 802.3 identifiers reach both, and so does the one
// 2000/XP number the Vista driver kept (the preamble query 0x0D710101).
#pragma once
#include <windows.h>

#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "../adapter.h"

namespace sim {
class Machine;
}

namespace sim::driver {

constexpr DWORD kQueryGlobalStats = 0x00170002;  // IOCTL_NDIS_QUERY_GLOBAL_STATS
constexpr DWORD kSetMark = 0x00800000;           // the bit every set identifier carries

// What DeviceIoControl reports for an identifier the driver does not support
// (NDIS_STATUS_NOT_SUPPORTED / NDIS_STATUS_INVALID_OID).
constexpr DWORD kRefusedIdentifierError = ERROR_NOT_SUPPORTED;
// A query whose buffer is shorter than the value (NDIS_STATUS_BUFFER_TOO_SHORT).
constexpr DWORD kShortQueryBufferError = ERROR_INSUFFICIENT_BUFFER;
// A set whose buffer is shorter than the value (NDIS_STATUS_INVALID_LENGTH).
constexpr DWORD kShortSetBufferError = ERROR_INVALID_USER_BUFFER;
// A scripted failure without its own error (NDIS_STATUS_FAILURE).
constexpr DWORD kScriptedFailureError = ERROR_GEN_FAILURE;

using Bytes = std::vector<BYTE>;

// One control call as the driver saw it.
struct Request {
    DWORD controlCode = 0;
    DWORD oid = 0;           // the identifier as received (0 when no 4-byte input)
    bool set = false;        // the identifier carries the set mark
    DWORD inLength = 0;      // input buffer length (4 for a well-formed request)
    DWORD outLength = 0;     // output (value) buffer length
    Bytes bytesIn;           // the value buffer as handed in (the set's value)
    Bytes bytesOut;          // what the driver wrote into it (the first bytesReturned bytes)
    DWORD bytesReturned = 0;
    bool ok = false;
    DWORD error = 0;         // the Win32 error of a failed call, 0 on success
};

// Which requests a failNth rule counts.
struct RequestKind {
    enum class Match { Any, Queries, Sets, Identifier } match = Match::Any;
    DWORD oid = 0;
    static RequestKind any() { return {}; }
    static RequestKind queries() { return {Match::Queries, 0}; }
    static RequestKind sets() { return {Match::Sets, 0}; }
    static RequestKind identifier(DWORD oid) { return {Match::Identifier, oid}; }
    bool matches(DWORD requestOid) const;
};

class ReplacementDriver;

// One exchange inside a handler: the value buffer and what to report.
struct Exchange {
    DWORD oid;
    BYTE *buffer;       // the caller's value buffer (may be null when length is 0)
    DWORD length;
    DWORD written = 0;  // bytes reported back
};
// A handler returns 0 to succeed or the Win32 error of the failed call.
using Handler = std::function<DWORD(ReplacementDriver &, Exchange &)>;

// A piece of the adapter's state and the identifiers that reach it.
struct Item {
    std::string name;
    Bytes value;
    DWORD minLength = 0;        // shortest buffer accepted; the value's size unless set
    bool variableLength = false;  // a set replaces the whole value whatever its length
    Handler onQuery;            // replaces the default copy-out
    Handler onSet;              // replaces the default store
    Handler afterSet;           // runs after the default store (side effects)
    unsigned sets = 0;          // sets accepted so far
};

class ReplacementDriver {
public:
    // The maker's driver with its full identifier table and default state.
    ReplacementDriver();

    // The entry point for the stand-in's DeviceIoControl.
    BOOL deviceIoControl(DWORD controlCode, LPVOID in, DWORD inLength, LPVOID out, DWORD outLength,
                         DWORD &bytesReturned, DWORD &error);

    // ---- state (names as in the identifier table, see maker_identifiers.cpp)
    // Declares an item and returns a builder to route identifiers to it:
    //     define("opMode", le32(0)).pair(0x0D710126, 0xFF0C001A);
    class Definition {
    public:
        // Query identifiers, as received.
        Definition &queries(std::initializer_list<DWORD> oids);
        // Set identifiers, as received.
        Definition &sets(std::initializer_list<DWORD> oids);
        // A request readable and settable in both numberings: queries
        // oid2000Xp and oidVista, sets oid2000Xp | 0x00800000 and
        // oidVista | 0xFF800000, as OIDSetInfo marks them.
        Definition &pair(DWORD oid2000Xp, DWORD oidVista);
        Definition &minLength(DWORD length);
        Definition &variableLength();
        Definition &onQuery(Handler handler);
        Definition &onSet(Handler handler);
        Definition &afterSet(Handler handler);

    private:
        friend class ReplacementDriver;
        Definition(ReplacementDriver &driver, Item &item) : driver_(driver), item_(item) {}
        ReplacementDriver &driver_;
        Item &item_;
    };
    Definition define(const std::string &name, Bytes initialValue);
    // Routes one more identifier to an existing item.
    void route(DWORD oid, const std::string &name);

    bool has(const std::string &name) const;
    Bytes bytes(const std::string &name) const;
    DWORD dword(const std::string &name) const;  // the first four bytes, little-endian
    void setBytes(const std::string &name, Bytes value);
    void setDword(const std::string &name, DWORD value);
    unsigned setCount(const std::string &name) const;
    template <class Record> Record record(const std::string &name) const {
        Record r{};
        Bytes b = bytes(name);
        std::memcpy(&r, b.data(), b.size() < sizeof r ? b.size() : sizeof r);
        return r;
    }
    template <class Record> void setRecord(const std::string &name, const Record &r) {
        setBytes(name, Bytes(reinterpret_cast<const BYTE *>(&r), reinterpret_cast<const BYTE *>(&r) + sizeof r));
    }
    // The hardware-register window (space 3 is the EEPROM).
    ULONG hardwareRegister(ULONG space, ULONG offset) const;
    void setHardwareRegister(ULONG space, ULONG offset, ULONG value);

    // ---- scripting
    // Every request with this identifier (as received) fails with error.
    void failOid(DWORD oid, DWORD error = kScriptedFailureError, DWORD bytesReported = 0);
    // Queries of this identifier succeed with these bytes (cut to the buffer);
    // sets of it succeed without changing the state.
    void answerOid(DWORD oid, Bytes bytes);
    // The n-th request (from 1, counted from now) of the kind fails.
    void failNth(RequestKind kind, unsigned n, DWORD error = kScriptedFailureError);
    // Removes the rules above.
    void clearScript();
    // The device no longer opens (CreateFileA fails with ERROR_FILE_NOT_FOUND);
    // a handle still open fails its requests with ERROR_DEVICE_NOT_CONNECTED.
    void vanish();
    void reappear();
    bool vanished() const;
    // Another maker's driver: only the published NDIS and 802.11 identifiers
    // are answered, so the private probe fails.
    void beAnotherMakersDriver(bool other = true);
    bool isAnotherMakersDriver() const;

    // ---- what happened
    std::vector<Request> requests() const;
    std::vector<Request> requestsFor(DWORD oid) const;
    size_t requestCount() const;
    std::optional<Request> lastRequest() const;
    void clearRequests();
    // Device opens (successful CreateFileA) and handles still open.
    unsigned opens() const;
    unsigned openHandles() const;
    void noteOpen();
    void noteClose();

    // True for the driver's private families (0x0D71/0x0DF1, 0xFF0C/0xFF8C,
    // 0xFF71/0xFFF1): another maker's driver does not know them.
    static bool isPrivateIdentifier(DWORD oid);
    // Which driver generation knows an identifier.
    enum class Generation { Both, Windows2000Xp, VistaAndLater };
    static Generation generationOf(DWORD oid);
    // The generation of the machine the request reaches (Vista and later
    // when no machine is current).
    static Generation machineGeneration();

private:
    struct FailRule {
        DWORD error;
        DWORD bytesReported;
    };
    struct NthRule {
        RequestKind kind;
        unsigned remaining;  // requests of the kind still to pass before the failing one
        DWORD error;
    };
    Item &itemLocked(const std::string &name);
    const Item &itemLocked(const std::string &name) const;
    DWORD serve(DWORD oid, BYTE *buffer, DWORD length, DWORD &written);
    void installMakerIdentifiers();

    mutable std::recursive_mutex mutex_;
    std::map<std::string, Item> items_;
    std::map<DWORD, std::string> routes_;  // identifier as received -> item
    std::map<unsigned long long, ULONG> registers_;
    std::map<DWORD, FailRule> failures_;
    std::map<DWORD, Bytes> answers_;
    std::vector<NthRule> nthRules_;
    std::vector<Request> log_;
    bool vanished_ = false;
    bool otherMaker_ = false;
    unsigned opens_ = 0;
    unsigned openHandles_ = 0;
};

// A value of four bytes, little-endian.
Bytes le32(DWORD value);

// Adds an adapter of the maker (Machine::addAdapter) with its driver; the
// MAC address ends in the adapter's number on the machine so that two
// adapters differ.
Adapter &addMakerAdapter(Machine &machine, Adapter adapter = {});
// Attaches a fresh maker's driver to an adapter that has none.
ReplacementDriver &attachDriver(Adapter &adapter);
// The adapter's driver; the adapter must have one.
ReplacementDriver &driverOf(Adapter &adapter);

}  // namespace sim::driver

// The fault sweep: each main flow of the utility, on XP and Windows 7, with
// and without the registry service, is run once for every driver request and
// every registry write it makes, with that one request or write failing; a
// flow over a stored configuration is also run once for every registry read
// it makes (open, query, information, enumeration), with that read failing.
// Each run is a child process of its own, on a fresh machine, and checks:
//   - the flow returns (no crash, no sanitizer report, no exception);
//   - a flow that reports success did all its work: the registry is as a run
//     without faults leaves it;
//   - no stored value is lost: every value the flow keeps is there afterwards,
//     holding what it held before or what the flow writes;
//   - the next call, with nothing failing, finishes what the failed one left:
//     if it reports success (or has no result), the registry is again as a
//     run without faults leaves it.
// The figures (runs, what the flow makes, faults injected, runs with a check
// failing) are printed per flow, generation and set-up, with the reason when
// a flow gives no run.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "api/exports.h"
#include "api/exports_config.h"
#include "api/exports_defaults.h"
#include "api/exports_dhcp.h"
#include "api/exports_store.h"
#include "child_rig.h"
#include "platform/password_crypt.h"
#include "tests/softap/set_config_records.h"

using kvtest::Generation;
using kvtest::Rig;
using kvtest::RigOptions;

namespace {

constexpr LONG kNoResult = 0x7FFF0000;

// ---- the registry as text: one entry a key ("K path") or a value
// ("V path\name" with its type and data), names in lower case.
using Snapshot = std::map<std::string, std::string>;

std::string lower(std::string s) {
    for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

void walk(const sim::RegKey &key, const std::string &path, Snapshot &out) {
    out["K " + path] = "";
    for (const auto &v : key.values) {
        std::ostringstream data;
        data << v.type << ':';
        // A scrambled secret is drawn with a new key each time it is
        // written: what it holds is its plain text.
        std::string text(v.data.begin(), v.data.end());
        text = text.c_str();
        CPasswordCrypt crypt;
        if (v.type == REG_SZ && crypt.IsEncrypted(text.c_str())) {
            char plain[256] = {};
            crypt.Decrypt(text.c_str(), static_cast<DWORD>(text.size()), plain, sizeof plain);
            data << " scrambled " << plain;
        } else {
            // A text reads the same with or without its terminator, which a
            // direct write keeps and a write through the registry service
            // leaves off.
            size_t n = v.data.size();
            if ((v.type == REG_SZ || v.type == REG_EXPAND_SZ) && n && v.data[n - 1] == 0) --n;
            for (size_t i = 0; i < n; ++i) data << ' ' << static_cast<int>(v.data[i]);
        }
        out["V " + path + "\\" + lower(v.name)] = data.str();
    }
    for (const auto &[name, sub] : key.subkeys)
        if (!sub->deleted) walk(*sub, path + "\\" + lower(name), out);
}

Snapshot snapshot(const sim::Machine &m) {
    Snapshot out;
    for (auto hive : {sim::Hive::ClassesRoot, sim::Hive::CurrentUser, sim::Hive::LocalMachine, sim::Hive::Users,
                      sim::Hive::CurrentConfig})
        walk(*m.registry.root(hive), std::to_string(static_cast<int>(hive)), out);
    return out;
}

// Entries are written one a line, "entry\tdata".
std::string serialise(const Snapshot &s) {
    std::string out;
    for (const auto &[k, v] : s) out += k + '\t' + v + '\n';
    return out;
}

Snapshot parse(const std::string &text) {
    Snapshot out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        auto tab = line.find('\t');
        if (tab != std::string::npos) out[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return out;
}

// The first difference between two snapshots, or "".
std::string difference(const Snapshot &got, const Snapshot &want) {
    for (const auto &[k, v] : want) {
        auto it = got.find(k);
        if (it == got.end()) return "missing " + k;
        if (it->second != v) return k + " holds [" + it->second + "], not [" + v + "]";
    }
    for (const auto &[k, v] : got)
        if (!want.count(k)) return "extra " + k;
    return {};
}

// ---- the flows

struct Flow {
    const char *name;
    // Brings the machine to where the flow starts; "" or what went wrong.
    std::function<std::string(Rig &)> setUp;
    std::function<LONG(Rig &)> run;
    LONG success = 1;  // kNoResult: the flow has no result
    // Its registry reads fail in turn too.
    bool reads = false;
    // What the flow does when it makes nothing a fault can hit.
    const char *withoutRuns = nullptr;
};

std::string loaded(Rig &r) {
    r.load();
    return {};
}

std::string initialised(Rig &r) {
    r.load();
    return r.initial() == 1 ? std::string() : "KOVA_Initial failed";
}

std::string broughtUp(Rig &r) { return r.bringUp(); }

#define EXP(name) KV_EXPORT(*r.lib, name)

const Flow kFlows[] = {
    {"KOVA_Initial", loaded, [](Rig &r) { return r.initial(); }, 1, false,
     "it creates the access-point object and loads Tirsel.dll"},
    {"KOVA_AdapterSelect", initialised, [](Rig &r) { return r.select(); }, 1, false,
     "on 2000/XP the selection only copies the record, and the registry editor has no remembered key to point"},
    {"KOVA_SetConfigData WPA2-PSK", broughtUp,
     [](Rig &r) {
         pApConfigData c = kvtest::setconfig::wpa2PskConfig();
         ApOidRecords records{};
         EXP(KOVA_SetConfigData)(&c, &records);
         return kNoResult;
     },
     kNoResult},
    {"KOVA_WriteandSetConfigData", broughtUp,
     [](Rig &r) {
         EXP(KOVA_WriteandSetConfigData)(kvtest::setconfig::wpa2PskConfig(), ApOidRecords{});
         return kNoResult;
     },
     kNoResult},
    {"KOVA_InitAPSettings", broughtUp, [](Rig &r) { return EXP(KOVA_InitAPSettings)(); }},
    {"KOVA_InitAPSettings over a stored configuration",
     [](Rig &r) {
         std::string fault = r.bringUp();
         if (fault.empty()) {
             pApConfigData c = kvtest::setconfig::wpa2PskConfig();
             kvtest::setconfig::setSsid(c, "Caller");
             c.lFreq = 2462000;  // channel 11
             EXP(KOVA_WriteandSetConfigData)(c, ApOidRecords{});
             if (!r.machine.registry.find(r.adapter.classKey() + "\\ApDefault")) fault = "nothing was stored";
         }
         r.driver.clearRequests();
         return fault;
     },
     [](Rig &r) { return EXP(KOVA_InitAPSettings)(); }, 1, true},
    {"KOVA_EnableDhcpServer", broughtUp, [](Rig &r) { return EXP(KOVA_EnableDhcpServer)(); }},
    {"KOVA_DisableDhcpServer",
     [](Rig &r) {
         std::string fault = r.bringUp();
         if (fault.empty() && EXP(KOVA_EnableDhcpServer)() != 1) fault = "KOVA_EnableDhcpServer failed";
         return fault;
     },
     [](Rig &r) { return EXP(KOVA_DisableDhcpServer)(); }},
    {"KOVA_RestoreStationSetting",
     [](Rig &r) {
         std::string fault = r.bringUp();
         if (fault.empty() && EXP(KOVA_InitAPSettings)() != 1) fault = "KOVA_InitAPSettings failed";
         return fault;
     },
     [](Rig &r) {
         EXP(KOVA_RestoreStationSetting)();
         return kNoResult;
     },
     kNoResult},
};

// Values whose write is no part of a flow's work: the registry editor's
// remembered key, which adapter selection points at the adapter whatever
// becomes of it.
bool incidental(const std::string &entry) { return entry.find("\\regedit\\lastkey") != std::string::npos; }

Snapshot withoutIncidental(Snapshot s) {
    for (auto it = s.begin(); it != s.end();) it = incidental(it->first) ? s.erase(it) : std::next(it);
    return s;
}

// ---- one configuration of a flow

struct Config {
    const Flow *flow;
    Generation generation;
    RigOptions options;
};

// The users and services a flow runs with: an administrator without the
// registry service and with it, and a standard user whose writes the
// service takes.
const RigOptions kSetups[] = {{false, false}, {true, false}, {true, true}};

std::string configName(const Config &c) {
    return std::string(c.flow->name) + " on " + kvtest::nameOf(c.generation) +
           (!c.options.registryService ? ", an administrator without the registry service"
            : c.options.standardUser   ? ", a standard user through the registry service"
                                       : ", an administrator with the registry service");
}

// What a run without faults does: how many requests and writes the flow
// makes, and the registry after one and after two calls.
struct Reference {
    unsigned requests = 0;
    unsigned writes = 0;
    unsigned reads = 0;
    Snapshot afterOnce, afterTwice;
};

enum class FaultKind { DriverRequest, RegistryWrite, RegistryRead };

const char *nameOf(FaultKind kind) {
    switch (kind) {
    case FaultKind::DriverRequest: return "driver request ";
    case FaultKind::RegistryWrite: return "registry write ";
    default: return "registry read ";
    }
}

// The runs below all start from one set-up machine: a child brings the
// machine to the flow's start once, and every run is a child of that child,
// so each begins from the same state and ends with its own process.

// The run without faults, as its report: "ref <requests> <writes> <reads>",
// then the two snapshots.
std::string referenceRun(const Config &c, Rig &r) {
    r.driver.clearRequests();
    unsigned writesBefore = r.machine.registry.writesSeen;
    unsigned readsBefore = r.machine.registry.readsSeen;
    c.flow->run(r);
    unsigned requests = static_cast<unsigned>(r.driver.requestCount());
    unsigned writes = r.machine.registry.writesSeen - writesBefore;
    unsigned reads = r.machine.registry.readsSeen - readsBefore;
    std::string once = serialise(snapshot(r.machine));
    c.flow->run(r);
    return "ref " + std::to_string(requests) + " " + std::to_string(writes) + " " + std::to_string(reads) + "\n" +
           once + "\f" + serialise(snapshot(r.machine));
}

bool parseReference(const std::string &report, Reference &ref) {
    if (report.rfind("ref ", 0) != 0) return false;
    std::istringstream head(report.substr(4));
    head >> ref.requests >> ref.writes >> ref.reads;
    auto body = report.substr(report.find('\n') + 1);
    auto split = body.find('\f');
    if (split == std::string::npos) return false;
    ref.afterOnce = withoutIncidental(parse(body.substr(0, split)));
    ref.afterTwice = withoutIncidental(parse(body.substr(split + 1)));
    return true;
}

// One run with the n-th request or write failing; "ok <fired>" when every
// check held, where fired is 1 when the fault was met.
std::string faultedRun(const Config &c, Rig &r, const Snapshot &before, const Reference &ref, FaultKind kind,
                       unsigned n) {
    r.driver.clearRequests();
    sim::Registry &registry = r.machine.registry;
    if (kind == FaultKind::DriverRequest) r.driver.failNth(sim::driver::RequestKind::any(), n);
    else if (kind == FaultKind::RegistryWrite) registry.failWriteAt = registry.writesSeen + n;
    else registry.failReadAt = registry.readsSeen + n;

    LONG result = c.flow->run(r);

    bool fired = kind == FaultKind::RegistryWrite  ? registry.writesSeen >= registry.failWriteAt
                 : kind == FaultKind::RegistryRead ? registry.readsSeen >= registry.failReadAt
                                                   : r.driver.requestCount() >= n;
    r.driver.clearScript();
    registry.failWriteAt = 0;
    registry.failReadAt = 0;
    Snapshot after = withoutIncidental(snapshot(r.machine));

    if (c.flow->success != kNoResult && result == c.flow->success) {
        std::string diff = difference(after, ref.afterOnce);
        if (!diff.empty()) return "reported success without its work: " + diff;
    }
    for (const auto &[entry, data] : before) {
        auto kept = ref.afterOnce.find(entry);
        if (kept == ref.afterOnce.end()) continue;  // the flow removes it
        auto now = after.find(entry);
        if (now == after.end()) return "lost " + entry;
        if (now->second != data && now->second != kept->second)
            return entry + " holds [" + now->second + "], neither what it held nor what the flow writes";
    }

    LONG again = c.flow->run(r);
    if (c.flow->success == kNoResult || again == c.flow->success) {
        Snapshot finished = withoutIncidental(snapshot(r.machine));
        if (!difference(finished, ref.afterOnce).empty() && !difference(finished, ref.afterTwice).empty())
            return "the next call did not finish the work: " + difference(finished, ref.afterOnce);
    }
    return fired ? "ok 1" : "ok 0";
}

struct Figures {
    unsigned runs = 0, injected = 0, failedRuns = 0;
    unsigned requests = 0, writes = 0, reads = 0;  // what the flow makes without faults
};

// The set-up child: "sweep <runs> <injected> <requests> <writes> <reads>"
// and one line per run that found a fault.
std::string sweepFromSetUp(const Config &c) {
    Rig r(c.generation, c.options);
    if (std::string fault = c.flow->setUp(r); !fault.empty()) return "set-up: " + fault;
    auto reference = kvtest::runInChild([&] { return referenceRun(c, r); });
    Reference ref;
    if (!reference.exited || !parseReference(reference.message, ref))
        return "the run without faults went wrong: " + reference.message;
    Snapshot before = withoutIncidental(snapshot(r.machine));
    Figures f;
    std::string faults;
    std::vector<FaultKind> kinds = {FaultKind::DriverRequest, FaultKind::RegistryWrite};
    if (c.flow->reads) kinds.push_back(FaultKind::RegistryRead);
    for (FaultKind kind : kinds) {
        unsigned count = kind == FaultKind::DriverRequest   ? ref.requests
                         : kind == FaultKind::RegistryWrite ? ref.writes
                                                            : ref.reads;
        for (unsigned n = 1; n <= count; ++n) {
            auto outcome = kvtest::runInChild([&] { return faultedRun(c, r, before, ref, kind, n); });
            ++f.runs;
            if (outcome.exited && outcome.message.rfind("ok ", 0) == 0) {
                f.injected += outcome.message == "ok 1" ? 1 : 0;
                continue;
            }
            ++f.failedRuns;
            faults += std::string(nameOf(kind)) + std::to_string(n) + " of " + std::to_string(count) + " failing: " +
                      (outcome.exited ? outcome.message : "died of signal " + std::to_string(outcome.status)) + "\n";
        }
    }
    return "sweep " + std::to_string(f.runs) + " " + std::to_string(f.injected) + " " + std::to_string(ref.requests) +
           " " + std::to_string(ref.writes) + " " + std::to_string(c.flow->reads ? ref.reads : 0) + "\n" + faults;
}

Figures sweep(const Config &c) {
    Figures f;
    auto outcome = kvtest::runInChild([&] { return sweepFromSetUp(c); });
    if (!outcome.exited || outcome.message.rfind("sweep ", 0) != 0) {
        ADD_FAILURE() << configName(c) << ": "
                      << (outcome.exited ? outcome.message : "died of signal " + std::to_string(outcome.status));
        return f;
    }
    std::istringstream in(outcome.message.substr(6));
    in >> f.runs >> f.injected >> f.requests >> f.writes >> f.reads;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        ++f.failedRuns;
        ADD_FAILURE() << configName(c) << ", " << line;
    }
    return f;
}

struct SweepCase {
    const Flow *flow;
    Generation generation;
};

void PrintTo(const SweepCase &c, std::ostream *os) { *os << c.flow->name << " on " << kvtest::nameOf(c.generation); }

// One line per set-up: what the flow made, the runs and their outcome, and
// why there was no run when the flow makes nothing a fault can hit.
void sweepCase(const SweepCase &c) {
    for (const RigOptions &setup : kSetups) {
        const Config config{c.flow, c.generation, setup};
        Figures f = sweep(config);
        std::string made = std::to_string(f.requests) + " driver requests, " + std::to_string(f.writes) +
                           " registry writes" + (c.flow->reads ? ", " + std::to_string(f.reads) + " registry reads" : "");
        std::string line = configName(config) + ": " + made + "; " + std::to_string(f.runs) + " runs, " +
                           std::to_string(f.injected) + " faults injected, " + std::to_string(f.failedRuns) +
                           " runs with a check failing";
        if (f.runs == 0)
            line += std::string("; no run: the flow makes no request or write to fail") +
                    (c.flow->withoutRuns ? std::string(": ") + c.flow->withoutRuns : std::string());
        if (setup.standardUser && f.writes == 0)
            line += "; a standard user's writes are made by the registry service, another process, whose writes "
                    "are not failed here";
        std::printf("[ sweep    ] %s\n", line.c_str());
    }
}

class FaultSweep : public ::testing::TestWithParam<SweepCase> {};

TEST_P(FaultSweep, EveryRequestAndWriteFailingInTurn) { sweepCase(GetParam()); }

std::vector<SweepCase> allCases() {
    std::vector<SweepCase> out;
    for (const Flow &f : kFlows)
        for (Generation g : {Generation::Xp, Generation::Seven}) out.push_back({&f, g});
    return out;
}

std::string caseName(const ::testing::TestParamInfo<SweepCase> &info) {
    std::string out;
    for (const char *p = info.param.flow->name; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) out += *p;
    return out + (info.param.generation == Generation::Xp ? "OnXP" : "OnWindows7");
}

INSTANTIATE_TEST_SUITE_P(MainFlows, FaultSweep, ::testing::ValuesIn(allCases()), caseName);

}  // namespace

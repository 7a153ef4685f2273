// What the whole-library fuzz targets share: a fresh simulated machine per
// input (Windows XP or Windows 7, one adapter of the maker, Tirsel.dll, on
// Windows 7 the WLAN service), the library's state built on it as a load
// builds it, and the caller's usual opening (KOVA_Initial, the search,
// KOVA_AdapterSelect).
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "api/exports.h"
#include "api/exports_ap.h"
#include "api/korvane_app.h"
#include "driver/replacement_driver.h"
#include "machine.h"
#include "platform/adapter_discovery.h"
#include "platform/adapter_record.h"
#include "tirsel.h"
#include "wlan_service.h"

namespace kvfuzz {

// Reads an input from the front: bytes, counted chunks and the rest.
class InputReader {
public:
    InputReader(const uint8_t *data, size_t size) : data_(data), size_(size) {}
    uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    // One length byte, then that many bytes (fewer at the end).
    std::string chunk() {
        size_t n = byte();
        n = n < size_ - pos_ ? n : size_ - pos_;
        std::string out(reinterpret_cast<const char *>(data_ + pos_), n);
        pos_ += n;
        return out;
    }
    // A chunk, or nothing when the length byte is 255 (which is consumed).
    std::optional<std::string> optionalChunk() {
        if (pos_ < size_ && data_[pos_] == 0xFF) {
            ++pos_;
            return std::nullopt;
        }
        return chunk();
    }
    // Up to the next NUL (consumed) or the end.
    std::string text() {
        size_t end = pos_;
        while (end < size_ && data_[end]) ++end;
        std::string out(reinterpret_cast<const char *>(data_ + pos_), end - pos_);
        pos_ = end < size_ ? end + 1 : end;
        return out;
    }
    bool empty() const { return pos_ >= size_; }

private:
    const uint8_t *data_;
    size_t size_;
    size_t pos_ = 0;
};

// Aborts (a finding) when a condition the library promises does not hold.
inline void require(bool condition) {
    if (!condition) std::abort();
}

class FuzzMachine {
public:
    // windows7: Windows 7 with the WLAN service; else Windows XP.
    explicit FuzzMachine(bool windows7)
        : adapter(sim::driver::addMakerAdapter(machine)), driver(sim::driver::driverOf(adapter)) {
        if (windows7) {
            machine.setWindows(6, 1, 7601);
            sim::installWlanService(machine);
        } else {
            machine.setWindows(5, 1, 2600);
        }
        tirsel = &sim::installTirsel(machine);
        writeProgramFile("HWID.ini", "[QN1300]\r\nDeviceID_1=PCI\\VEN_1814&DEV_0781\r\n");
    }
    ~FuzzMachine() {
        if (app_) {
            KOVA_DeInitial();
            app_.reset();
        }
    }
    FuzzMachine(const FuzzMachine &) = delete;
    FuzzMachine &operator=(const FuzzMachine &) = delete;

    void writeProgramFile(const std::string &name, const std::string &content) {
        machine.files.write(machine.programDirectory() + name, content);
    }

    // The library as loaded on this machine (reads Korvane.ini now).
    void load() { app_ = std::make_unique<CKorvaneApp>(); }
    // KOVA_Initial, the search and KOVA_AdapterSelect of the first adapter
    // found (of the machine's adapter as the caller knows it when the search
    // finds none); false when the library refuses.
    bool bringUp() {
        if (!app_) load();
        if (KOVA_Initial(KORVANE_CALLER_TAG, nullptr) != 1) return false;
        std::unique_ptr<BYTE[]> bytes(new BYTE[AdapterListSize(2)]());
        auto *list = reinterpret_cast<AdapterList *>(bytes.get());
        LONG found = KOVA_GetAvailableAdapters(list, 2);
        require(list->nCount >= 0);
        if (found == 1 && list->nCount >= 1) return KOVA_AdapterSelect(&list->records[0], 0, 0) == 1;
        AdapterRecord record{};
        std::strncpy(record.szHardwareIdPattern, "PCI\\VEN_1814&DEV_0781", sizeof(record.szHardwareIdPattern) - 1);
        std::strncpy(record.szDriverInstance, adapter.driverInstance.c_str(), sizeof(record.szDriverInstance) - 1);
        std::strncpy(record.szDevicePath, adapter.devicePath().c_str(), sizeof(record.szDevicePath) - 1);
        std::strncpy(record.szNetCfgInstanceId, adapter.netCfgInstanceId.c_str(), sizeof(record.szNetCfgInstanceId) - 1);
        record.nModelIndex = MODEL_QN1300;
        return KOVA_AdapterSelect(&record, 0, 0) == 1;
    }

    sim::Machine machine;
    sim::ScopedMachine scope{machine};
    sim::Adapter &adapter;
    sim::driver::ReplacementDriver &driver;
    sim::TirselDll *tirsel = nullptr;

private:
    std::unique_ptr<CKorvaneApp> app_;
};

// A record written by the library, with guard bytes after it that must
// stay untouched.
template <class Record> class Guarded {
public:
    Guarded() { std::memset(bytes_, kGuard, sizeof(bytes_)); }
    Record *get() { return reinterpret_cast<Record *>(bytes_); }
    void check() const {
        for (size_t i = sizeof(Record); i < sizeof(bytes_); ++i) require(bytes_[i] == kGuard);
    }

private:
    static constexpr uint8_t kGuard = 0xA5;
    alignas(8) uint8_t bytes_[sizeof(Record) + 32];
};

}  // namespace kvfuzz

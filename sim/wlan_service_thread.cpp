#include <thread>

#include "wlan_service.h"

namespace sim {

std::thread::id WlanService::notifyOnServiceThread(const GUID &guid, DWORD source, DWORD code, std::vector<BYTE> data) {
    std::thread worker([this, guid, source, code, data = std::move(data)]() mutable {
        notify(guid, source, code, std::move(data));
    });
    std::thread::id id = worker.get_id();
    worker.join();
    return id;
}

}  // namespace sim

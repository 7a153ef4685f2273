// Kernel objects of the simulated machine behind HANDLE values.
#pragma once
#include <windows.h>

#include <map>
#include <memory>
#include <mutex>

namespace sim {

struct KernelObject {
    virtual ~KernelObject() = default;
};

class HandleTable {
public:
    HANDLE add(std::shared_ptr<KernelObject> object);
    template <class T> std::shared_ptr<T> get(HANDLE handle) const {
        return std::dynamic_pointer_cast<T>(lookup(handle));
    }
    bool close(HANDLE handle);
    size_t openCount() const;

private:
    std::shared_ptr<KernelObject> lookup(HANDLE handle) const;
    mutable std::mutex mutex_;
    std::map<uintptr_t, std::shared_ptr<KernelObject>> objects_;
    uintptr_t next_ = 0x1000;
};

}  // namespace sim

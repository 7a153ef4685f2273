#include "cisco_eap.h"

#include <msxml.h>

#include "machine.h"

namespace sim {

namespace {

// The MSXML 2 document class and its IXMLDOMDocument2 interface, which the
// real library works with.
constexpr GUID kClsidDomDocument = {0xf6d90f11, 0x9c73, 0x11d3, {0xb3, 0x2e, 0x00, 0xc0, 0x4f, 0x99, 0x0b, 0xb4}};
constexpr GUID kIidXmlDomDocument2 = {0x2933bf95, 0x7b36, 0x11d2, {0xb2, 0x0e, 0x00, 0xc0, 0x4f, 0x98, 0x3e, 0x60}};

DWORD WINAPI ConfigBlob2Xml(DWORD flags, EAP_METHOD_TYPE type, const BYTE *blob, DWORD size, IUnknown **document,
                            EAP_ERROR **error) {
    Machine &m = current();
    return m.ciscoEapFast ? m.ciscoEapFast->convert(flags, type, blob, size, document, error)
                          : static_cast<DWORD>(ERROR_NOT_SUPPORTED);
}

VOID WINAPI FreeErrorMemory(EAP_ERROR *error) {
    Machine &m = current();
    if (m.ciscoEapFast) m.ciscoEapFast->freeError(error);
}

}  // namespace

void CiscoEapFastDll::removeExport(const std::string &function) {
    std::lock_guard<std::recursive_mutex> lock(machine_.mutex);
    if (module) module->exports.erase(function);
}

std::vector<CiscoEapFastCall> CiscoEapFastDll::calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}

size_t CiscoEapFastDll::errorsOutstanding() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return outstanding_.size();
}

size_t CiscoEapFastDll::errorsFreed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return freed_;
}

DWORD CiscoEapFastDll::convert(DWORD flags, EAP_METHOD_TYPE type, const BYTE *blob, DWORD size, IUnknown **document,
                               EAP_ERROR **error) {
    CiscoEapFastCall call;
    call.flags = flags;
    call.methodType = type;
    call.blobNull = blob == nullptr;
    if (blob) call.blob.assign(blob, blob + size);
    call.documentGiven = document && *document;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back(call);
    }
    if (!document) return ERROR_INVALID_PARAMETER;
    if (replaceDocument) {
        IUnknown *fresh = nullptr;
        if (FAILED(CoCreateInstance(kClsidDomDocument, nullptr, CLSCTX_INPROC_SERVER, kIidXmlDomDocument2,
                                    reinterpret_cast<void **>(&fresh))))
            return ERROR_NOT_ENOUGH_MEMORY;
        if (*document) (*document)->Release();
        *document = fresh;
    }
    if (!xml.empty() && *document) {
        IXMLDOMDocument *dom = nullptr;
        if (SUCCEEDED((*document)->QueryInterface(IID_IXMLDOMDocument, reinterpret_cast<void **>(&dom)))) {
            BSTR text = SysAllocString(xml.c_str());
            VARIANT_BOOL loaded = VARIANT_FALSE;
            dom->loadXML(text, &loaded);
            SysFreeString(text);
            dom->Release();
        }
    }
    if (errorRecord && error) {
        auto record = std::make_unique<EAP_ERROR>();
        record->dwWinError = result;
        record->type = type;
        *error = record.get();
        std::lock_guard<std::mutex> lock(mutex_);
        outstanding_.push_back(std::move(record));
    }
    return result;
}

void CiscoEapFastDll::freeError(EAP_ERROR *error) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = outstanding_.begin(); it != outstanding_.end(); ++it)
        if (it->get() == error) {
            outstanding_.erase(it);
            ++freed_;
            return;
        }
}

CiscoEapFastDll &installCiscoEapFast(Machine &machine) {
    std::lock_guard<std::recursive_mutex> lock(machine.mutex);
    machine.ciscoEapFast = std::make_shared<CiscoEapFastDll>(machine);
    Module &module = machine.modules.add(machine.programDirectory() + CiscoEapFastDll::kFileName);
    module.exportFunction(CiscoEapFastDll::kConfigBlob2Xml, &ConfigBlob2Xml);
    module.exportFunction(CiscoEapFastDll::kFreeErrorMemory, &FreeErrorMemory);
    machine.ciscoEapFast->module = &module;
    return *machine.ciscoEapFast;
}

}  // namespace sim

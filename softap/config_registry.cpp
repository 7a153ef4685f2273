#include "softap/config_registry.h"

#include "platform/registry_client.h"

namespace config_registry {

LONG DecimalValue(LPCSTR text) {
    if (!text) return 0;
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    DWORD value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) value = value * 10 + static_cast<DWORD>(*text - '0');
    if (negative) value = 0u - value;
    return static_cast<LONG>(value);
}

std::string RadiusKeyToStore(const CRegistryClient *client, const std::string &plain) {
    return client ? client->EncryptValue(plain) : plain;
}

std::string RadiusKeyFromStore(const CRegistryClient *client, const std::string &stored) {
    return client ? client->DecryptValue(stored) : stored;
}

}  // namespace config_registry

#include "softap/config_registry.h"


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

}  // namespace config_registry

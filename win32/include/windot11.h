// Host stand-in for <windot11.h>: the 802.11 types of the Native Wi-Fi
// interfaces that the library uses, with the documented names and values.
#pragma once
#include "windef.h"
#include "wlantypes.h"

typedef UCHAR DOT11_MAC_ADDRESS[6];
typedef DOT11_MAC_ADDRESS *PDOT11_MAC_ADDRESS;

typedef enum _DOT11_PHY_TYPE {
    dot11_phy_type_unknown = 0,
    dot11_phy_type_any = 0,
    dot11_phy_type_fhss = 1,
    dot11_phy_type_dsss = 2,
    dot11_phy_type_irbaseband = 3,
    dot11_phy_type_ofdm = 4,
    dot11_phy_type_hrdsss = 5,
    dot11_phy_type_erp = 6,
    dot11_phy_type_ht = 7,
    dot11_phy_type_IHV_start = 0x80000000,
    dot11_phy_type_IHV_end = 0xffffffff
} DOT11_PHY_TYPE, *PDOT11_PHY_TYPE;

typedef enum _DOT11_RADIO_STATE {
    dot11_radio_state_unknown = 0,
    dot11_radio_state_on = 1,
    dot11_radio_state_off = 2
} DOT11_RADIO_STATE, *PDOT11_RADIO_STATE;

typedef struct _DOT11_AUTH_CIPHER_PAIR {
    DOT11_AUTH_ALGORITHM AuthAlgoId;
    DOT11_CIPHER_ALGORITHM CipherAlgoId;
} DOT11_AUTH_CIPHER_PAIR, *PDOT11_AUTH_CIPHER_PAIR;

static_assert(sizeof(DOT11_MAC_ADDRESS) == 6, "DOT11_MAC_ADDRESS");
static_assert(sizeof(DOT11_PHY_TYPE) == 4 && sizeof(DOT11_RADIO_STATE) == 4, "the enumerations are 32-bit values");
static_assert(sizeof(DOT11_AUTH_CIPHER_PAIR) == 8, "DOT11_AUTH_CIPHER_PAIR");

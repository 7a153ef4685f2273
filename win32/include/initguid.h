// Host stand-in for <initguid.h>: the stand-in's DEFINE_GUID always
// defines (see objbase.h), so there is nothing to switch on.
#pragma once
#include <objbase.h>

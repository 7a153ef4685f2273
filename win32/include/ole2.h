// Host stand-in for <ole2.h>.
#pragma once
#include <objbase.h>
#include <oleauto.h>

#include "gvar.h"

// Constant-initialised: all zero before any static initialiser runs.
GlobalVar gVar{};

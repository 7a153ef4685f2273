// The same caller as header_check.c, compiled as C++: the public header must
// serve both languages.
#include "header_check.c"

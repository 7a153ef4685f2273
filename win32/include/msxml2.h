// Host stand-in for <msxml2.h>: the same document object model as <msxml.h>.
#pragma once
#include <msxml.h>

// The one application object of the library, in a file of its own so that
// tests can link the library's code without constructing it.
#include "api/korvane_app.h"

CKorvaneApp theApp;

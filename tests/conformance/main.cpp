// Runs the conformance cases: all of them, or those whose name contains
// the first argument.
#include "check.h"
#include "fixture.h"

int main(int argc, char **argv) {
    fixture::setUp();
    int rc = kvc::runAll(argc > 1 ? argv[1] : nullptr);
    fixture::tearDown();
    return rc;
}

// The one place where the two builds of the conformance cases differ: where
// the test files live and how their raw bytes are written, read and removed
// behind the API under test. On the host the cases act on a simulated
// machine that is current for the whole run; on Windows on the real system.
#pragma once
#include <string>

namespace fixture {

// Called by main() around the run.
void setUp();
void tearDown();

// The run's own directory, ending in a backslash ("C:\kvconf\" on the host,
// a fresh folder below GetTempPathA on Windows), and a file name inside it.
const std::string &dir();
std::string path(const std::string &name);
// The Windows directory, where the profile functions look up bare names.
std::string windowsDirectory();

// Raw file access that bypasses the functions under test.
bool writeFile(const std::string &windowsPath, const std::string &bytes);
bool removeFile(const std::string &windowsPath);
bool fileExists(const std::string &windowsPath);
std::string readFile(const std::string &windowsPath);

// The cases run under Wine (never on the host).
bool underWine();

}  // namespace fixture

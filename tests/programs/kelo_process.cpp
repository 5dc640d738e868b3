/*
 * Fixes ChildProcess to the KELO_PROGRAM path, so callers pass only arguments.
 */
#include "tests/programs/kelo_process.h"

namespace kelo_test {

KeloProcess::KeloProcess(const std::vector<std::string>& arguments) : ChildProcess(KELO_PROGRAM, arguments) {}

}  // namespace kelo_test

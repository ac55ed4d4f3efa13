// Every test runs with the program's resources registered, as the program
// has them once it has started.
#include <gtest/gtest.h>

#include "resources/program_resources.h"

namespace {

struct ProgramResources : ::testing::Environment {
  void SetUp() override { ruvex::RegisterProgramResources(); }
};

[[maybe_unused]] const ::testing::Environment* const kProgramResources =
    ::testing::AddGlobalTestEnvironment(new ProgramResources);

}  // namespace

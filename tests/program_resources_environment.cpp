// Every test runs with the program's resources registered, as the program
// has them once it has started, and with cache, data and configuration
// folders of its own, so that neither the tests nor the programs they start
// read or write the user's font cache, address book or settings.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "resources/program_resources.h"

namespace {

struct ProgramResources : ::testing::Environment {
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "ruvex-test-cache-XXXXXX").string();
    if (mkdtemp(pattern.data())) {
      cacheFolder = pattern;
      for (const char* name : {"XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
        const std::string folder = cacheFolder + "/" + name;
        std::filesystem::create_directory(folder);
        setenv(name, folder.c_str(), 1);
      }
    }
    ruvex::RegisterProgramResources();
  }
  void TearDown() override {
    std::error_code ignored;
    if (!cacheFolder.empty()) std::filesystem::remove_all(cacheFolder, ignored);
  }
  std::string cacheFolder;
};

[[maybe_unused]] const ::testing::Environment* const kProgramResources =
    ::testing::AddGlobalTestEnvironment(new ProgramResources);

}  // namespace

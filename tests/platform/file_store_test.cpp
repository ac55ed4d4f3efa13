#include "platform/file_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace ruvex {
namespace {
namespace fs = std::filesystem;

class FileStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("ruvex-store-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "Storage Card" / "Networks");
    std::ofstream(root_ / "Storage Card" / "Networks" / "Paris.pdb") << "RVex";
    SetDeviceRoot(root_.string());
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

TEST_F(FileStoreTest, DevicePathsMapBelowTheRootIgnoringCase) {
  const fs::path paris = root_ / "Storage Card" / "Networks" / "Paris.pdb";
  EXPECT_EQ(HostPath(u"\\Storage Card\\Networks\\Paris.pdb"), paris.string());
  EXPECT_EQ(HostPath(u"\\storage card\\NETWORKS\\paris.PDB"), paris.string());
  EXPECT_EQ(HostPath(u"\\Storage Card/Networks/Paris.pdb"), paris.string());
  // ".." never leaves the root.
  EXPECT_EQ(HostPath(u"\\..\\..\\etc\\passwd"), (root_ / "etc" / "passwd").string());
  // A missing file keeps the case it was given.
  EXPECT_EQ(HostPath(u"\\Storage Card\\New.pdb"), (root_ / "Storage Card" / "New.pdb").string());
  // Host paths from the command line are used as they are.
  EXPECT_EQ(HostPath(u"/tmp/x.pdb"), "/tmp/x.pdb");
  EXPECT_EQ(DevicePath(paris.string()), u"\\Storage Card\\Networks\\Paris.pdb");
  EXPECT_EQ(DevicePath("/somewhere/else"), u"");
}

TEST_F(FileStoreTest, ReadAndWriteWholeFiles) {
  std::vector<uint8_t> bytes;
  ASSERT_EQ(ReadDeviceFile(u"\\storage card\\networks\\paris.pdb", bytes, 3), FileResult::Ok);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{'R', 'V', 'e', 'x', 0, 0, 0}));
  EXPECT_EQ(ReadDeviceFile(u"\\Nothing.pdb", bytes), FileResult::CannotOpen);
  EXPECT_EQ(ReadDeviceFile(u"\\Storage Card", bytes), FileResult::CannotOpen);
  ASSERT_TRUE(WriteDeviceFile(u"\\My Documents\\out.pdb", {1, 2, 3}));
  ASSERT_EQ(ReadDeviceFilePrefix(u"\\My Documents\\out.pdb", bytes, 2), FileResult::Ok);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2}));
  // Only the renamed file is left behind.
  int files = 0;
  for (auto& e : fs::directory_iterator(root_ / "My Documents")) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
}

}  // namespace
}  // namespace ruvex

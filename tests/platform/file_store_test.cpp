#include "platform/file_store.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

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
  void TearDown() override {
    SetExtraStoreFolders({});
    fs::remove_all(root_);
    fs::remove_all(Outside());
  }
  // A folder beside the root, outside the store.
  fs::path Outside() const { return root_.string() + "-outside"; }
  static std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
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

TEST_F(FileStoreTest, TheWriterReplacesRegularFilesAndNeverFollowsAPlantedLink) {
  const fs::path target = root_ / "out.pdb";
  std::string error;
  ASSERT_TRUE(WriteHostFile(target.string(), {'a', 'b'}, error)) << error;
  ::chmod(target.c_str(), 0640);
  ASSERT_TRUE(WriteHostFile(target.string(), {'c'}, error)) << error;
  EXPECT_EQ(ReadAll(target), "c");
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);  // the mode is kept

  // Links at the old temporary names lead nowhere now. A link at the
  // target that the user made is followed: the file it names is written
  // and the link stays (as /dev/stdout to a file, or a settings file kept
  // elsewhere).
  std::ofstream(root_ / "victim.txt") << "victim";
  std::ofstream(root_ / "named.txt") << "old";
  fs::create_symlink(root_ / "named.txt", root_ / "shot.png");
  fs::create_symlink(root_ / "victim.txt", root_ / "shot.png.partial");
  fs::create_symlink(root_ / "victim.txt", root_ / ("shot.png.tmp" + std::to_string(::getpid())));
  ASSERT_TRUE(WriteHostFile((root_ / "shot.png").string(), {'p', 'n', 'g'}, error)) << error;
  EXPECT_EQ(ReadAll(root_ / "victim.txt"), "victim");
  EXPECT_TRUE(fs::is_symlink(root_ / "shot.png"));
  EXPECT_EQ(ReadAll(root_ / "named.txt"), "png");

  // A link that leads nowhere is refused and stays.
  fs::create_symlink(root_ / "missing.txt", root_ / "dangling.png");
  EXPECT_FALSE(WriteHostFile((root_ / "dangling.png").string(), {'x'}, error));
  EXPECT_NE(error.find("does not exist"), std::string::npos) << error;
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(root_ / "dangling.png")));
  EXPECT_FALSE(fs::exists(root_ / "missing.txt"));

  // A link another user planted is neither followed nor replaced.
  if (::geteuid() == 0) {
    fs::create_symlink(root_ / "victim.txt", root_ / "planted.png");
    ASSERT_EQ(::lchown((root_ / "planted.png").c_str(), 65534, 65534), 0);
    EXPECT_FALSE(WriteHostFile((root_ / "planted.png").string(), {'x'}, error));
    EXPECT_NE(error.find("another user"), std::string::npos) << error;
    EXPECT_EQ(ReadAll(root_ / "victim.txt"), "victim");
    EXPECT_TRUE(fs::is_symlink(root_ / "planted.png"));
  }

  // Only the written files are left: no temporary stays behind.
  for (const std::string& name : Names(root_)) EXPECT_EQ(name.find(kWriterTemporarySuffix), std::string::npos) << name;
}

TEST_F(FileStoreTest, TheWriterWritesThroughDevicesAndPipesAndRefusesOtherSpecialFiles) {
  std::string error;
  // A pipe that someone reads gets the bytes and stays a pipe.
  const fs::path pipe = root_ / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] {
    int fd = ::open(pipe.c_str(), O_RDONLY);
    char buffer[64];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) received.append(buffer, size_t(n));
    ::close(fd);
  });
  bool written = false;
  for (int attempt = 0; attempt < 200 && !written; ++attempt) {
    written = WriteHostFile(pipe.string(), {'h', 'i'}, error);
    if (!written) std::this_thread::sleep_for(std::chrono::milliseconds(10));  // until the reader opened it
  }
  reader.join();
  EXPECT_TRUE(written) << error;
  EXPECT_EQ(received, "hi");
  EXPECT_EQ(fs::status(pipe).type(), fs::file_type::fifo);

  // Nobody reads it: refused at once, never waited for, never replaced.
  EXPECT_FALSE(WriteHostFile(pipe.string(), {'x'}, error));
  EXPECT_NE(error.find("no program reads this pipe"), std::string::npos) << error;
  EXPECT_EQ(fs::status(pipe).type(), fs::file_type::fifo);

  EXPECT_FALSE(WriteHostFile(root_.string(), {'x'}, error));
  EXPECT_NE(error.find("is a folder"), std::string::npos) << error;
  EXPECT_TRUE(fs::is_directory(root_));

  if (::geteuid() != 0) GTEST_SKIP() << "device nodes need root";
  const fs::path null = root_ / "null";
  ASSERT_EQ(::mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  EXPECT_TRUE(WriteHostFile(null.string(), std::vector<uint8_t>(8192, 'z'), error)) << error;
  EXPECT_EQ(fs::status(null).type(), fs::file_type::character);
  const fs::path disk = root_ / "disk";
  ASSERT_EQ(::mknod(disk.c_str(), S_IFBLK | 0600, makedev(7, 200)), 0);
  EXPECT_FALSE(WriteHostFile(disk.string(), {'x'}, error));
  EXPECT_EQ(fs::status(disk).type(), fs::file_type::block);
}

TEST_F(FileStoreTest, TheWriterRemovesOnlyStaleTemporariesOfItsTarget) {
  const std::string suffix = kWriterTemporarySuffix;
  const fs::path stale = root_ / (".net.pdb.AAAAAA" + suffix);
  const fs::path fresh = root_ / (".net.pdb.BBBBBB" + suffix);
  const fs::path other = root_ / (".other.pdb.CCCCCC" + suffix);
  for (const fs::path& p : {stale, fresh, other}) std::ofstream(p) << "partial";
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(2);
  fs::last_write_time(stale, old);
  fs::last_write_time(other, old);
  std::string error;
  ASSERT_TRUE(WriteHostFile((root_ / "net.pdb").string(), {'n'}, error)) << error;
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(fresh));  // may belong to a write under way
  EXPECT_TRUE(fs::exists(other));
}

TEST_F(FileStoreTest, OnlyRegularFilesWithinTheLimitAreRead) {
  std::vector<uint8_t> bytes;
  const fs::path fifo = root_ / "trap.pdb";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(ReadDeviceFile(u"\\trap.pdb", bytes), FileResult::NotRegular);  // returns, never waits for a writer
  EXPECT_EQ(ReadDeviceFilePrefix(u"\\trap.pdb", bytes, 4), FileResult::NotRegular);

  // A sparse file far larger than memory is refused from its size alone.
  const fs::path big = root_ / "big.pdb";
  std::ofstream(big) << "RVex";
  fs::resize_file(big, 30ull << 30);
  EXPECT_EQ(ReadDeviceFile(u"\\big.pdb", bytes, 0, 1000), FileResult::TooLarge);
  std::ofstream(root_ / "small.pdb") << "0123456789";
  EXPECT_EQ(ReadDeviceFile(u"\\small.pdb", bytes, 0, 10), FileResult::Ok);
  EXPECT_EQ(ReadDeviceFile(u"\\small.pdb", bytes, 0, 9), FileResult::TooLarge);
  EXPECT_EQ(ReadHostFile((root_ / "small.pdb").string(), bytes, 10, 2), FileResult::Ok);
  EXPECT_EQ(bytes.size(), 12u);
}

TEST_F(FileStoreTest, TheStoreEndsAtTheRootAndTheExtraFolders) {
  fs::create_directories(Outside() / "docs");
  std::ofstream(Outside() / "secret.pdb") << "RVex";
  fs::create_directory_symlink(Outside(), root_ / "out");
  fs::create_symlink(Outside() / "secret.pdb", root_ / "secret.pdb");
  fs::create_directory_symlink(root_ / "Storage Card", root_ / "card");  // stays inside
  fs::create_directory_symlink(Outside() / "docs", root_ / "My Documents");

  std::vector<DeviceFolderEntry> entries;
  ASSERT_TRUE(ListDeviceFolder(u"", entries));
  std::vector<WideText> names;
  for (const DeviceFolderEntry& e : entries) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<WideText>{u"Storage Card", u"card"}));
  std::vector<uint8_t> bytes;
  EXPECT_EQ(ReadDeviceFile(u"\\out\\secret.pdb", bytes), FileResult::CannotOpen);
  EXPECT_EQ(ReadDeviceFile(u"\\secret.pdb", bytes), FileResult::CannotOpen);
  EXPECT_EQ(ReadDeviceFile(u"\\card\\Networks\\Paris.pdb", bytes), FileResult::Ok);
  std::string error;
  EXPECT_FALSE(WriteDeviceFile(u"\\My Documents\\Harbourton.pdb", {'R'}, error));
  EXPECT_NE(error.find("outside"), std::string::npos) << error;
  EXPECT_TRUE(fs::is_empty(Outside() / "docs"));
  // A link at the file itself, leading out of the store, is not written through.
  EXPECT_FALSE(WriteDeviceFile(u"\\secret.pdb", {'X'}, error));
  EXPECT_NE(error.find("outside"), std::string::npos) << error;
  EXPECT_EQ(ReadAll(Outside() / "secret.pdb"), "RVex");

  // Named as an extra folder, the same place belongs to the store.
  SetExtraStoreFolders({Outside().string()});
  EXPECT_TRUE(InsideStore((Outside() / "secret.pdb").string()));
  EXPECT_EQ(ReadDeviceFile(u"\\out\\secret.pdb", bytes), FileResult::Ok);
  EXPECT_TRUE(WriteDeviceFile(u"\\My Documents\\Harbourton.pdb", {'R'}, error)) << error;
  EXPECT_FALSE(InsideStore(root_.string() + "-elsewhere"));
}

}  // namespace
}  // namespace ruvex

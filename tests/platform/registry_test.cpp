/*
 * Drives the registry store through its calls and checks both their answers and the exact text
 * left in the file. The usual path is to open a key, set values and call FlushRegistry;
 * ResetRegistry then drops the state in memory, so that the next open reads the file again and the
 * test becomes a round trip. The store is shared by the whole process, so the fixture points it at
 * a file in a fresh directory before each test and detaches it afterwards.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "file_size_limit.h"
#include "platform/file_store.h"

namespace ruvex {
namespace {
namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteAll(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::vector<uint8_t> Bytes(std::initializer_list<int> list) {
  std::vector<uint8_t> out;
  for (int b : list) out.push_back(uint8_t(b));
  return out;
}

class RegistryTest : public ::testing::Test {
 protected:
  // The first remove_all clears what an earlier process with the same id may have left. The store
  // reads its file at the first open, so a test can still write the file after this.
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("ruvex-registry-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    file_ = dir_ / "registry.reg";
    SetRegistryFile(file_.string());
  }
  void TearDown() override {
    SetRegistryFile("");
    fs::remove_all(dir_);
  }
  RegistryKey Open(WideView path = u"Software\\Ruvex\\Ruvex") {
    RegistryKey key;
    EXPECT_EQ(OpenOrCreateKey(path, key), RegistryResult::Ok);
    return key;
  }
  // size goes in as the buffer's capacity and comes back as the value's length in bytes; 4096 is
  // well above the longest value here, 300 bytes.
  std::vector<uint8_t> Query(RegistryKey key, WideView name, uint32_t* type = nullptr) {
    std::vector<uint8_t> buffer(4096);
    uint32_t size = uint32_t(buffer.size());
    EXPECT_EQ(QueryValue(key, name, buffer.data(), size, type), RegistryResult::Ok) << ToUtf8(name);
    buffer.resize(size);
    return buffer;
  }
  fs::path dir_, file_;
};

TEST_F(RegistryTest, ExportTextHasTheStandardForm) {
  RegistryKey key = Open();
  SetTextValue(key, u"Language", u"Fran\u00e7ais");
  SetTextValue(key, u"Current Database", u"\\Storage Card\\\"Big\" City.pdb");
  std::vector<uint8_t> quit = Bytes({1, 0, 0, 0});
  SetValue(key, u"Quit", kRegBinary, quit.data(), 4);
  std::vector<uint8_t> count = Bytes({0x2a, 0, 0, 0});
  SetValue(key, u"Count", kRegDword, count.data(), 4);
  ASSERT_EQ(FlushRegistry(), RegistryResult::Ok);
  // Values stand in the order they were set. The dword's bytes 2a 00 00 00 are taken as
  // little-endian, giving 0000002a, while kRegBinary data goes out byte by byte. The literal is
  // split after \xa7 because the hex escape would otherwise swallow the a of "ais".
  EXPECT_EQ(ReadAll(file_),
            "REGEDIT4\n"
            "\n"
            "[HKEY_CURRENT_USER\\Software\\Ruvex\\Ruvex]\n"
            "\"Language\"=\"Fran\xc3\xa7" "ais\"\n"
            "\"Current Database\"=\"\\\\Storage Card\\\\\\\"Big\\\" City.pdb\"\n"
            "\"Quit\"=hex:01,00,00,00\n"
            "\"Count\"=dword:0000002a\n"
            "\n");
}

TEST_F(RegistryTest, EveryValueComesBackFromTheFile) {
  std::vector<uint8_t> longBinary(300);
  // 7 is odd, so the 300 bytes run through all 256 values; the first three, 00, 07 and 0e, are
  // looked for in the text below.
  for (size_t i = 0; i < longBinary.size(); ++i) longBinary[i] = uint8_t(i * 7);
  struct Case {
    const char16_t* name;
    uint32_t type;
    std::vector<uint8_t> data;
  };
  // Texts the quoted form cannot hold go out as hex(1).
  std::vector<uint8_t> lineBreak = Bytes({'a', 0, '\n', 0, 'b', 0, 0, 0});
  std::vector<uint8_t> noZero = Bytes({'a', 0, 'b', 0});
  std::vector<uint8_t> loneSurrogate = Bytes({0x00, 0xD8, 0, 0});
  // The empty name is the key's default value, written as @. In the last case 3d d8 00 de is the
  // surrogate pair D83D DE00 in little-endian order, that is U+1F600.
  std::vector<Case> cases = {
      {u"Long", kRegBinary, longBinary},
      {u"Empty", kRegBinary, {}},
      {u"Dword", kRegDword, Bytes({0x78, 0x56, 0x34, 0x12})},
      {u"Multi", 7, Bytes({'x', 0, 0, 0, 0, 0})},
      {u"Break", kRegSz, lineBreak},
      {u"NoZero", kRegSz, noZero},
      {u"Lone", kRegSz, loneSurrogate},
      {u"", kRegSz, Bytes({'d', 0, 0, 0})},
      {u"Wide \u4e2d \U0001F600 \\ \"q\"", kRegSz, Bytes({0x3d, 0xd8, 0x00, 0xde, '\\', 0, '"', 0, 0, 0})},
  };
  RegistryKey key = Open();
  for (const Case& c : cases) SetValue(key, c.name, c.type, c.data.data(), uint32_t(c.data.size()));
  RegistryKey other = Open(u"Software\\Other");
  SetTextValue(other, u"Name", u"");
  ASSERT_EQ(FlushRegistry(), RegistryResult::Ok);

  std::string text = ReadAll(file_);
  std::istringstream lines(text);
  // 300 bytes take about 900 characters as hex, so this limit holds only if the writer breaks the
  // value over several lines.
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
  EXPECT_NE(text.find("\"Long\"=hex:00,07,0e,"), std::string::npos);
  EXPECT_NE(text.find(",\\\n  "), std::string::npos);
  EXPECT_NE(text.find("\"Break\"=hex(1):61,00,0a,00,62,00,00,00\n"), std::string::npos);
  EXPECT_NE(text.find("@=\"d\"\n"), std::string::npos);
  EXPECT_NE(text.find("\"Multi\"=hex(7):"), std::string::npos);

  // Without the reset the queries would be answered from memory and prove nothing about the file.
  // The key is opened again because the old handle belongs to the dropped state.
  ResetRegistry();
  key = Open();
  for (const Case& c : cases) {
    uint32_t type = 0;
    EXPECT_EQ(Query(key, c.name, &type), c.data) << ToUtf8(c.name);
    EXPECT_EQ(type, c.type) << ToUtf8(c.name);
  }
  EXPECT_EQ(Query(Open(u"Software\\Other"), u"Name"), Bytes({0, 0}));
  EXPECT_FALSE(RegistryFileDamaged());
}

TEST_F(RegistryTest, QueriesBehaveLikeThePlatform) {
  RegistryKey key = Open();
  SetTextValue(key, u"Language", u"German");  // 7 characters with the zero
  uint8_t buffer[14];
  uint32_t size = 12;
  // "German" with its zero takes 7 * 2 = 14 bytes. A buffer that is too small is refused, and size
  // comes back as the length needed, so a caller can ask again.
  EXPECT_EQ(QueryValue(key, u"Language", buffer, size), RegistryResult::TooLong);
  EXPECT_EQ(size, 14u);
  size = 14;
  EXPECT_EQ(QueryValue(key, u"LANGUAGE", buffer, size), RegistryResult::Ok);
  WideText text;
  // This limit counts characters, the ending zero included, so 6 is one short.
  EXPECT_EQ(QueryTextValue(key, u"language", 6, text), RegistryResult::TooLong);
  EXPECT_EQ(QueryTextValue(key, u"language", 7, text), RegistryResult::Ok);
  EXPECT_EQ(text, u"German");
  // A stored text ends at its first zero.
  std::vector<uint8_t> inner = Bytes({'a', 0, 0, 0, 'b', 0, 0, 0});
  SetValue(key, u"Inner", kRegSz, inner.data(), uint32_t(inner.size()));
  EXPECT_EQ(QueryTextValue(key, u"Inner", 10, text), RegistryResult::Ok);
  EXPECT_EQ(text, u"a");

  // Keys are found whatever the case of their path; names replace in place.
  RegistryKey same = Open(u"software\\RUVEX\\ruvex");
  EXPECT_EQ(same.index, key.index);
  SetTextValue(same, u"LANGUAGE", u"Dutch");
  EXPECT_EQ(QueryTextValue(key, u"Language", 10, text), RegistryResult::Ok);
  EXPECT_EQ(text, u"Dutch");

  EXPECT_EQ(DeleteValue(key, u"language"), RegistryResult::Ok);
  size = 14;
  EXPECT_EQ(QueryValue(key, u"Language", buffer, size), RegistryResult::NotFound);
  EXPECT_EQ(DeleteValue(key, u"Language"), RegistryResult::NotFound);
  // Data with a line break can go out as hex, but a name has only the quoted form, so it is
  // refused when it is set.
  EXPECT_EQ(SetTextValue(key, u"Line\nBreak", u"x"), RegistryResult::BadName);
  EXPECT_EQ(QueryValue(RegistryKey{}, u"Language", buffer, size), RegistryResult::CannotOpen);
}

TEST_F(RegistryTest, ExportTextsOfOtherWritersAreRead) {
  // Forms absent from the writer's own output: a byte order mark, CRLF, a comment, a lower-case
  // root, spaces around "=", one-digit bytes and DWORD in capitals. The key appears twice in
  // different case, and both sections must land in the one key.
  WriteAll(file_,
           "\xEF\xBB\xBFREGEDIT4\r\n"
           "; written by hand\r\n"
           "\r\n"
           "[hkey_current_user\\Software\\Ruvex\\Ruvex]\r\n"
           "  \"Lines\" = hex:1,0A,ff,\\\r\n"
           "      03,\\\r\n"
           "  04\r\n"
           "@=\"default\"\r\n"
           "\"Lines\"=hex:01,02\r\n"  // a later line replaces an earlier one
           "\"Path\"=hex(2):41,00,00,00\r\n"
           "[HKEY_CURRENT_USER\\Software\\Ruvex\\Ruvex]\r\n"
           "\"Count\"=DWORD:0000FFFF\r\n");
  RegistryKey key = Open();
  EXPECT_FALSE(RegistryFileDamaged());
  uint32_t type = 0;
  EXPECT_EQ(Query(key, u"Lines"), Bytes({1, 2}));
  EXPECT_EQ(Query(key, u"Path", &type), Bytes({0x41, 0, 0, 0}));
  EXPECT_EQ(type, 2u);
  EXPECT_EQ(Query(key, u"Count"), Bytes({0xff, 0xff, 0, 0}));
  EXPECT_EQ(Query(key, u""), Bytes({'d', 0, 'e', 0, 'f', 0, 'a', 0, 'u', 0, 'l', 0, 't', 0, 0, 0}));

  // The second "Lines" has replaced the continued one above, so the joining of hex lines is
  // checked on the parser itself.
  std::vector<RegistryKeyImage> keys;
  RegistryParseProblem problem;
  ASSERT_TRUE(ParseRegistryText("REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"x\"=hex:1,0A,ff,\\\n  03,\\\n 04\n", keys,
                                problem));
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].values[0].data, Bytes({1, 10, 255, 3, 4}));
}

TEST_F(RegistryTest, DamagedFileIsReportedOnceAndKeptUntilTheNextSave) {
  struct Case {
    std::string text;
    int line;
    const char* reason;
  };
  const std::string head = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Ruvex\\Ruvex]\n";
  const std::vector<Case> cases = {
      {"", 1, "REGEDIT4"},
      {"Windows Registry Editor Version 5.00\n", 1, "REGEDIT4"},
      {head + "\"Language\"=\"English\"\n\"Quit\"=hex:01,zz\n", 5, "bad hex"},
      {head + "\"Quit\"=hex:01,02,\n", 4, "bad hex"},
      {head + "\"Quit\"=hex:01,,02\n", 4, "bad hex"},
      {head + "\"Quit\"=hex:01,\\\n  02,\\\n  1g\n", 6, "bad hex"},
      {head + "\"Quit\"=hex:01,\\\n", 4, "past the end"},
      {head + "\"Language\"=\"English\n", 4, "unterminated"},
      {head + "\"Language=\"English\"\n", 4, "\"=\" expected"},
      {head + "\"Language\"=\"Eng\\nlish\"\n", 4, "escape"},
      {head + "\"Language\"=\"English\" x\n", 4, "after the closing quote"},
      {head + "\"Language\"=\"\xff\"\n", 4, "UTF-8"},
      {head + "\"Lang\x01\"=\"x\"\n", 4, "control character"},
      {head + "\"Quit\"=-\n", 4, "unknown value form"},
      {head + "\"Quit\"=dword:2a\n", 4, "8 hex digits"},
      {head + "\"Quit\"=hex(zz):01\n", 4, "hex(...)"},
      {head + "Language=English\n", 4, "quoted value name"},
      {"REGEDIT4\n\"Language\"=\"English\"\n", 2, "before the first key"},
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software]\n", 2, "outside HKEY_CURRENT_USER"},
      {"REGEDIT4\n[HKEY_CURRENT_USERS\\Software]\n", 2, "outside HKEY_CURRENT_USER"},
      {"REGEDIT4\n[-HKEY_CURRENT_USER\\Software]\n", 2, "outside HKEY_CURRENT_USER"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\Software\n", 2, "\"]\" missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    WriteAll(file_, c.text);
    ResetRegistry();
    RegistryKey key = Open();
    EXPECT_TRUE(RegistryFileDamaged());
    uint8_t buffer[16];
    uint32_t size = sizeof buffer;
    // Opening succeeds, but from an empty registry: in the third case even the sound "Language"
    // line ahead of the bad hex must not be found. A file is taken whole or not at all.
    EXPECT_EQ(QueryValue(key, u"Language", buffer, size), RegistryResult::NotFound);
    RegistryParseProblem problem;
    ASSERT_TRUE(TakeRegistryDamage(problem));
    EXPECT_EQ(problem.line, c.line);
    EXPECT_NE(problem.reason.find(c.reason), std::string::npos) << problem.reason;
    EXPECT_FALSE(TakeRegistryDamage(problem));  // once
    EXPECT_EQ(ReadAll(file_), c.text);           // not touched by reading
  }

  // The next save replaces it and keeps the damaged text beside it.
  const std::string damaged = cases[2].text;
  WriteAll(file_, damaged);
  ResetRegistry();
  SetTextValue(Open(), u"Language", u"Dutch");
  ASSERT_EQ(FlushRegistry(), RegistryResult::Ok);
  EXPECT_FALSE(RegistryFileDamaged());
  EXPECT_EQ(ReadAll(file_.string() + ".damaged"), damaged);
  ResetRegistry();
  WideText text;
  EXPECT_EQ(QueryTextValue(Open(), u"Language", 20, text), RegistryResult::Ok);
  EXPECT_EQ(text, u"Dutch");
  EXPECT_FALSE(RegistryFileDamaged());
}

TEST_F(RegistryTest, UnreadableFileOpensNoKeyAndIsNotOverwritten) {
  // A directory under the file's name exists but cannot be read as a file. Unlike with a missing
  // or damaged file, the open fails, and the save is refused too, since it would replace contents
  // that were never read.
  fs::create_directories(file_);
  RegistryKey key;
  EXPECT_EQ(OpenOrCreateKey(u"Software\\Ruvex\\Ruvex", key), RegistryResult::CannotOpen);
  EXPECT_EQ(key.index, -1);
  EXPECT_EQ(FlushRegistry(), RegistryResult::CannotOpen);
  EXPECT_TRUE(fs::is_directory(file_));
}

TEST_F(RegistryTest, FailedSaveKeepsThePreviousFile) {
  SetTextValue(Open(), u"Language", u"German");
  ASSERT_EQ(FlushRegistry(), RegistryResult::Ok);
  const std::string before = ReadAll(file_);

  SetTextValue(Open(), u"Language", u"Dutch");
  {
    // The new text cannot be written whole.
    FileSizeLimit limit(8);
    EXPECT_EQ(FlushRegistry(), RegistryResult::CannotSave);
  }
  EXPECT_EQ(ReadAll(file_), before);

  // Only registry.reg may remain; a half-written file left beside it would make two.
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir_)) files += entry.is_regular_file();
  EXPECT_EQ(files, 1);
  // No value is set again: a failed save must keep the change waiting for the next one.
  EXPECT_EQ(FlushRegistry(), RegistryResult::Ok);
  EXPECT_NE(ReadAll(file_).find("\"Dutch\""), std::string::npos);
}

TEST_F(RegistryTest, FileLivesUnderTheConfigHomeOrTheChosenDeviceRoot) {
  const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
  const char* oldHome = std::getenv("HOME");
  // Copied because setenv may invalidate what getenv returned; from here on the old pointers only
  // tell set from unset.
  std::string savedXdg = oldXdg ? oldXdg : "", savedHome = oldHome ? oldHome : "";
  SetRegistryFile("");
  SetDeviceRoot("");
  ASSERT_FALSE(DeviceRootChosen());

  setenv("XDG_CONFIG_HOME", "/cfg", 1);
  EXPECT_EQ(RegistryFilePath(), "/cfg/ruvex/registry.reg");
  setenv("XDG_CONFIG_HOME", "relative", 1);  // ignored, as XDG asks
  setenv("HOME", "/home/u", 1);
  EXPECT_EQ(RegistryFilePath(), "/home/u/.config/ruvex/registry.reg");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(RegistryFilePath(), "/home/u/.config/ruvex/registry.reg");
  // The device root wins over HOME, which is still set, and holds the file directly, with no
  // "ruvex" directory between.
  SetDeviceRoot(dir_.string());
  EXPECT_TRUE(DeviceRootChosen());
  EXPECT_EQ(RegistryFilePath(), (dir_ / "registry.reg").string());

  SetDeviceRoot("");
  if (oldXdg) setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
  if (oldHome) setenv("HOME", savedHome.c_str(), 1); else unsetenv("HOME");
  SetRegistryFile(file_.string());
}

}  // namespace
}  // namespace ruvex

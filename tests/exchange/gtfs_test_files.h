// Files for the transit feed tests: a folder of its own per test, removed
// afterwards; whole files written as they are; times of day as a feed
// writes them.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace ruvex::gtfs_test {

struct TempFolder {
  std::filesystem::path path;
  TempFolder() {
    static int made = 0;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path = std::filesystem::temp_directory_path() /
           ("ruvex-gtfs-" + std::string(info ? info->name() : "none") + "-" + std::to_string(::getpid()) + "-" +
            std::to_string(++made));
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
};

inline void WriteText(const std::filesystem::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

// HH:MM:SS of a number of seconds after midnight (past 24:00 for the next day).
inline std::string Clock(int s) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
  return text;
}

}  // namespace ruvex::gtfs_test

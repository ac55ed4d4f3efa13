// `ruvex update` end to end against `ruvex update-server`, both run as the
// user runs them.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "../network/fixture.h"
#include "network/network_file.h"
#include "network/network_source.h"
#include "run_ruvex.h"

// Starts a real update server on a port of its own choosing, points the update command or a played
// script at it, and checks the printed results, the files on disk and the server's log. FileBytes
// builds small networks that differ in date, Put lays them out in a device folder and a served
// folder, and ServerProcess owns the server. The port is known only once the server's first line
// has been read, and the log is read after Stop. POSIX leaves the declaration of environ to the
// program; posix_spawn needs it to pass the environment on.
extern char** environ;

namespace ruvex {
namespace {
namespace fs = std::filesystem;
using cli_test::RunRuvex;

uint32_t Date(int year) {
  uint32_t stored = 0;
  EXPECT_TRUE(StoredDateFromCalendar(year, 3, 1, stored));
  return stored;
}

// Stations and line are the same each time, so two calls with the same title and type differ only
// in their date.
std::vector<uint8_t> FileBytes(const std::string& title, const std::string& type, int year) {
  NetworkSource source = fixture::MakeSource({"North", "Centre", "South"}, title);
  source.shortName = title;
  fixture::AddLine(source, "A", {"North", "Centre", "South"});
  source.headerDate = Date(year);
  // A type shorter than four characters is filled up with zeros: "Bus" becomes 'B', 'u', 's', 0.
  for (size_t i = 0; i < 4; ++i) source.databaseType[i] = i < type.size() ? type[i] : 0;
  return fixture::WriteOrFail(source);
}

void Put(const fs::path& path, const std::vector<uint8_t>& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A file that cannot be opened gives an empty vector, so a comparison with real contents fails.
std::vector<uint8_t> Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// `ruvex update-server FOLDER --port 0` in the background; its first line
// names the port it listens on.
class ServerProcess {
 public:
  // Blocks until the server has written its first line or closed its output. After any failure
  // port() stays 0, so callers check it before going on.
  ServerProcess(const std::string& folder, const std::string& errPath) {
    int out[2];
    if (::pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // O_CREAT makes the file but not its folder, which the caller must have created.
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> args = {RUVEX_BINARY, "update-server", folder, "--port", "0"};
    std::vector<char*> argv;
    // argv points into the strings of args, so args must not change before the spawn.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // On failure the value of pid_ is unspecified; -1 keeps Stop from signalling some other
    // process.
    if (posix_spawn(&pid_, RUVEX_BINARY, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string line;
    // If the server dies early, read returns 0 and ends the loop. That works only because this
    // process has closed its own copy of the write end above.
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    firstLine_ = line;
    size_t colon = line.rfind(':');
    if (colon != std::string::npos) port_ = std::atoi(line.c_str() + colon + 1);
  }
  // Also ends the server when a failed ASSERT leaves the test early.
  ~ServerProcess() { Stop(); }
  // SIGTERM ends it; its exit status, -1 when it did not exit by itself.
  int Stop() {
    // Never started or already stopped: a second call, such as the destructor's, only repeats the
    // stored status.
    if (pid_ <= 0) return status_;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    // A server killed outright by the signal gives -1, so a 0 shows that it handled SIGTERM and
    // exited by itself.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return status_;
  }
  int port() const { return port_; }
  const std::string& firstLine() const { return firstLine_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  int status_ = -1;
  std::string firstLine_;
};

TEST(UpdateCommandTest, UpdateAgainstTheUpdateServer) {
  ::setenv("no_proxy", "*", 1);
  ::setenv("NO_PROXY", "*", 1);
  ::unsetenv("RUVEX_UPDATE_HOST");
  const fs::path base = fs::temp_directory_path() / ("ruvex-update-cli-" + std::to_string(::getpid()));
  fs::remove_all(base);
  const fs::path device = base / "device", served = base / "served";
  fs::create_directories(served);
  const std::vector<uint8_t> oldMetro = FileBytes("Metro", "Mtro", 2023), newMetro = FileBytes("Metro", "Mtro", 2025);
  const std::vector<uint8_t> tram = FileBytes("Tram", "Tram", 2024), bus = FileBytes("Bus", "Bus", 2023);
  Put(device / "Maps" / "Metro.pdb", oldMetro);
  Put(device / "Maps" / "Tram.pdb", tram);
  Put(device / "Bus.pdb", bus);
  Put(served / "metro.pdb", newMetro);
  Put(served / "tram.pdb", tram);  // the same date: already newest; no Bus is served
  ServerProcess server(served.string(), (base / "server.err").string());
  ASSERT_GT(server.port(), 0) << server.firstLine();
  EXPECT_EQ(server.firstLine(), "ruvex update-server: serving " + served.string() + " on http://127.0.0.1:" +
                                    std::to_string(server.port()) + "/downfile");
  const std::string host = "--host 127.0.0.1:" + std::to_string(server.port());

  // Every file, as Update All: the last row first (Tram, Metro, Bus by
  // title), stopping at the first failure.
  auto all = RunRuvex("update " + host, device.string());
  // Bus alone causes the 1; the rows handled before it keep their results.
  EXPECT_EQ(all.status, 1) << all.err;
  const std::string metroLine = "\\Maps\\Metro.pdb: updated (" + ToUtf8(NetworkDateText(Date(2023))) + " -> " +
                                ToUtf8(NetworkDateText(Date(2025))) + ")\n";
  EXPECT_EQ(all.out, "\\Maps\\Tram.pdb: already newest (" + ToUtf8(NetworkDateText(Date(2024))) + ")\n" + metroLine +
                         "\\Bus.pdb: failed: Error: [\\Bus.pdb]: is not found !\n");
  EXPECT_EQ(Bytes(device / "Maps" / "Metro.pdb"), newMetro);
  // The failed update must leave the old file as it was.
  EXPECT_EQ(Bytes(device / "Bus.pdb"), bus);

  // Named files, a host path among them; a refused connection is a failure.
  Put(device / "Maps" / "Metro.pdb", oldMetro);
  // The first run brought Metro up to date, so the old file is put back above to give this run
  // something to update. Each file is reported under the path it was named by, host or device
  // style.
  auto named = RunRuvex("update " + host + " '" + (device / "Maps" / "Metro.pdb").string() + "' '\\Bus.pdb'",
                        device.string());
  EXPECT_EQ(named.status, 1) << named.err;
  EXPECT_NE(named.out.find("/Maps/Metro.pdb: updated"), std::string::npos) << named.out;
  EXPECT_NE(named.out.find("\\Bus.pdb: failed"), std::string::npos) << named.out;
  auto fine = RunRuvex("update " + host + " '\\Maps\\Tram.pdb'", device.string());
  EXPECT_EQ(fine.status, 0) << fine.out;

  EXPECT_EQ(server.Stop(), 0);
  std::ifstream err(base / "server.err");
  std::vector<std::string> log;
  for (std::string line; std::getline(err, line);) log.push_back(line);
  // Three requests from the first run, two from the named files and one for Tram alone.
  ASSERT_EQ(log.size(), 6u);
  // The log follows the order of the requests, so Tram comes first; its date is already the
  // newest, and the answer carries 0 bytes.
  EXPECT_EQ(log[0].rfind("127.0.0.1 \"GET /downfile?dir=all&type=Tram&date=" + std::to_string(Date(2024)) + "\" 200 0", 0),
            0u)
      << log[0];
  EXPECT_NE(log[1].find("\" 200 " + std::to_string(newMetro.size()) + " metro.pdb"), std::string::npos) << log[1];

  // The server has stopped, so nothing listens on its port any more. That counts as a failed
  // update with status 1, while the malformed host below is a usage error with status 2.
  auto refused = RunRuvex("update --host 127.0.0.1:" + std::to_string(server.port()) + " '\\Bus.pdb'", device.string());
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.out.find("Connection Problem (7 InternetConnect"), std::string::npos) << refused.out;
  auto usage = RunRuvex("update --host 'a b'", device.string());
  EXPECT_EQ(usage.status, 2);
  fs::remove_all(base);
}

}  // namespace
}  // namespace ruvex

namespace ruvex {
namespace {

// The catalogue's Update in a played run of the program.
TEST(UpdateCommandTest, UpdateFromThePlayedCatalogue) {
  ::setenv("no_proxy", "*", 1);
  ::setenv("NO_PROXY", "*", 1);
  const fs::path base = fs::temp_directory_path() / ("ruvex-update-play-" + std::to_string(::getpid()));
  fs::remove_all(base);
  const fs::path device = base / "device", served = base / "served";
  fs::create_directories(served);
  const std::vector<uint8_t> newer = FileBytes("Alpha", "Alph", 2025);
  Put(device / "Maps" / "Alpha.pdb", FileBytes("Alpha", "Alph", 2023));
  Put(served / "alpha.pdb", newer);
  ServerProcess server(served.string(), (base / "server.err").string());
  ASSERT_GT(server.port(), 0) << server.firstLine();
  {
    // The inner block closes the stream, so the script is written out before the program reads it.
    std::ofstream script(base / "update.script");
    script << "wait 20\nmenu Update\nprint\n";
  }
  ::setenv("RUVEX_UPDATE_HOST", ("127.0.0.1:" + std::to_string(server.port())).c_str(), 1);
  // The play command line names no host; the variable does, and it is set for this run only.
  auto played = RunRuvex("play '" + (base / "update.script").string() + "'", device.string());
  ::unsetenv("RUVEX_UPDATE_HOST");
  EXPECT_EQ(played.status, 0) << played.err;
  // The new date in the row shows that the catalogue list was refreshed, not just the file
  // replaced.
  EXPECT_NE(played.out.find("{\"text\":\"Alpha\",\"cells\":[\"Alpha\",\"" + ToUtf8(NetworkDateText(Date(2025))) + "\""),
            std::string::npos)
      << played.out;
  EXPECT_NE(played.out.find("\"messageBox\":null"), std::string::npos) << played.out;
  EXPECT_EQ(Bytes(device / "Maps" / "Alpha.pdb"), newer);
  EXPECT_EQ(server.Stop(), 0);
  fs::remove_all(base);
}

}  // namespace
}  // namespace ruvex

// The contacts on the command line: a route from a contact's label, the
// list of contact rows, and the import into the contacts database.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "run_ruvex.h"

namespace ruvex {
namespace {
namespace fs = std::filesystem;
using cli_test::RunResult;

// Runs the real program on a small address book made afresh for each test. The fixture writes one
// vCard whose note tags two stations, and the tests point the program at its folder through an
// environment variable, then check exit status, output and files. The process id in the folder
// name keeps parallel runs apart.
class ContactsCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = (fs::temp_directory_path() / ("ruvex-contacts-" + std::to_string(::getpid()))).string();
    fs::remove_all(root);
    fs::create_directories(root + "/book");
    // The temporary stream closes at the end of the statement, so the card is complete before the
    // program reads it.
    std::ofstream(root + "/book/anna.vcf", std::ios::binary)
        << "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Berg;Anna;;;\r\nFN:Anna Berg\r\n"
           "NOTE:Home <ruvex>Westmoor</ruvex>\\, office <ruvex type=\"business\">Harbour Gate</ruvex>\r\n"
           "ADR;TYPE=work:;;1 Quay;Harbourton;;;\r\nEND:VCARD\r\n";
  }
  void TearDown() override { fs::remove_all(root); }
  std::string root;
};

TEST_F(ContactsCommandTest, ARouteFromAContactsLabelStartsAtItsStation) {
  // The program finds the address book through the environment it inherits.
  setenv("RUVEX_CONTACTS", (root + "/book").c_str(), 1);
  // Single quotes keep the shell from acting on the parentheses and the semicolon.
  RunResult r = cli_test::RunRuvex("route --day Mon --hour 12 '@Anna Berg(B);' Westmoor", root);
  unsetenv("RUVEX_CONTACTS");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("At @Anna Berg(B)\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Walk to Harbour Gate\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Get off at Westmoor\n"), std::string::npos) << r.out;
}

TEST_F(ContactsCommandTest, ListAndImportIntoTheDatabase) {
  setenv("RUVEX_CONTACTS", (root + "/book").c_str(), 1);
  RunResult list = cli_test::RunRuvex("contacts", root);
  EXPECT_EQ(list.status, 0) << list.err;
  // The business tag gives (B) and the untyped one (H); (B) is listed first although the note
  // names Westmoor first.
  EXPECT_EQ(list.out, "@Anna Berg(B)\tHarbour Gate\n@Anna Berg(H)\tWestmoor\n");
  RunResult import = cli_test::RunRuvex("contacts import '" + root + "/book/anna.vcf' --narrow-notes", root);
  unsetenv("RUVEX_CONTACTS");
  EXPECT_EQ(import.status, 0) << import.err;
  EXPECT_TRUE(fs::is_regular_file(root + "/Contacts Database"));
  // A missing card must fail with status 1 and be named in the error text.
  RunResult missing = cli_test::RunRuvex("contacts import '" + root + "/none.vcf'", root);
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("none.vcf"), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace ruvex

// Documents whose names are not UTF-8 are read and written through the text form
// their paths cross the bridge in.
#include <string>

#include "commands_test_support.hpp"

namespace {

using korvane::testing_support::command_test;
using korvane::testing_support::file_bytes;
using nlohmann::json;

class document_paths : public command_test {};

TEST_F(document_paths, a_name_in_latin1_is_read_and_written_through_its_text_form) {
  const std::string folder = root().string();
  const std::string on_disk = folder + "/caf\xE9.txt";
  const std::string as_text = folder + "/caf\xEE\xBF\xA9.txt"; // U+EFE9 stands for the byte 0xE9
  { std::ofstream(on_disk) << "old"; }
  EXPECT_EQ(run("read_file", json{{"path", as_text}}), korvane::shell::command_result(json("old")));
  EXPECT_EQ(run("write_file", json{{"path", as_text}, {"content", "new"}}), korvane::shell::command_result(nullptr));
  EXPECT_EQ(file_bytes(on_disk), "new");
  // Nothing was written under the name the text spells literally.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(as_text)));
}

} // namespace

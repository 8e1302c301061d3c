// The names of the files a save makes beside the file it saves, and how a later
// save recognises the temporaries an ended process left.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "files/save_names.hpp"

namespace {

using korvane::files::kept_copy_name;
using korvane::files::temporary_file_name;
using korvane::files::temporary_file_owner;

// The last argument of kept_copy_name decides only the leading dot: true gives a hidden copy,
// false one that a plain listing shows.
TEST(save_names, carry_the_name_the_process_and_the_attempt) {
  EXPECT_EQ(temporary_file_name("doc.txt", 1234, 5), ".doc.txt.korvane-1234-5.tmp");
  EXPECT_EQ(kept_copy_name("doc.txt", 1234, 5, true), ".doc.txt.korvane-1234-5.backup");
  EXPECT_EQ(kept_copy_name("doc.txt", 1234, 5, false), "doc.txt.korvane-1234-5.backup");
}

TEST(save_names, a_long_name_is_cut_to_stay_within_the_system_limit) {
  const std::string longest(255, 'a');
  // Both numbers are long on purpose: 1 + 200 + 9 + 7 + 1 + 10 + 4 makes 232 bytes, inside the 255
  // a file name may have.
  EXPECT_EQ(temporary_file_name(longest, 4194304, 4294967295u),
            "." + std::string(200, 'a') + ".korvane-4194304-4294967295.tmp");
  // The owner is asked for with the uncut name, so recognition has to apply the same cut to 200
  // characters as the naming did.
  EXPECT_EQ(temporary_file_owner("." + std::string(200, 'a') + ".korvane-77-1.tmp", longest), 77u);
}

// An owner needs the leading dot, the same document name, a nonzero process number that fits 64
// bits, digits only, an attempt number and nothing after ".tmp".
TEST(save_names, only_a_temporary_of_the_same_file_names_its_owner) {
  const struct {
    const char* entry;
    std::optional<std::uint64_t> owner;
  } cases[] = {
      {".doc.txt.korvane-1234-5.tmp", 1234},
      {".doc.txt.korvane-1-1.tmp", 1},
      {".doc.txt.korvane-0-1.tmp", std::nullopt},
      {".doc.txt.korvane--1-1.tmp", std::nullopt},
      {".doc.txt.korvane-12a-1.tmp", std::nullopt},
      {".doc.txt.korvane-12-.tmp", std::nullopt},
      {".doc.txt.korvane-12.tmp", std::nullopt},
      {".doc.txt.korvane-12-1.tmp.x", std::nullopt},
      {".doc.txt.korvane-12-1.backup", std::nullopt},
      {".doc.txt.korvane-99999999999999999999-1.tmp", std::nullopt},
      {"doc.txt.korvane-12-1.tmp", std::nullopt},
      {".other.txt.korvane-12-1.tmp", std::nullopt},
      {".doc.txt", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& sample : cases) {
    SCOPED_TRACE(sample.entry);
    EXPECT_EQ(temporary_file_owner(sample.entry, "doc.txt"), sample.owner);
  }
}

} // namespace

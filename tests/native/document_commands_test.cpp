// Opening and saving documents in the encodings and with the line ends their files
// have: each sample file is opened, its text given back as the editor holds it
// ("\n" line breaks) and saved, and the saved bytes must be the file's own.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "commands_test_support.hpp"
#include "files/line_ends.hpp"

namespace {

namespace fs = std::filesystem;
using korvane::testing_support::command_test;
using korvane::testing_support::file_bytes;
using korvane::testing_support::in_child;
using korvane::testing_support::put_file;
using nlohmann::json;
using namespace std::string_literals;

class document_commands : public command_test {
protected:
  korvane::shell::command_result open(const fs::path& path, const json& encoding = nullptr) {
    return run("open_document", json{{"path", path.string()}, {"encoding", encoding}});
  }

  /// Gives the host `content` as the editor's whole text, then saves that version.
  korvane::shell::command_result save(const fs::path& path, const std::string& content, const std::string& encoding,
                                      const std::string& line_ending) {
    return save_text(path, content, json{{"encoding", encoding}, {"lineEnding", line_ending}});
  }

  /// The version of the last text this test gave the host itself.
  std::int64_t version_ = 0;

  /// The text with every line end made "\n", as the editor's document gives it.
  static std::string as_editor_text(const std::string& text) {
    std::string lines;
    for (std::size_t at = 0; at < text.size(); ++at) {
      if (text[at] == '\r') {
        lines += '\n';
        at += at + 1 < text.size() && text[at + 1] == '\n' ? 1 : 0;
      } else {
        lines += text[at];
      }
    }
    return lines;
  }
};

struct sample_file {
  const char* name;
  std::string bytes;
  /// The encoding given to open the file with; null to let the bytes decide.
  json given_encoding;
  const char* encoding;
  const char* line_ending;
  /// The text the editor receives, with the file's line ends.
  std::string text;
};

const sample_file sample_files[] = {
    {"utf8", "h\xC3\xA9llo w\xC3\xB6rld\n\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\n", nullptr, "UTF-8", "LF",
     "héllo wörld\n日本語\n"},
    {"utf8_with_mark",
     "\xEF\xBB\xBF"
     "caf\xC3\xA9\n",
     nullptr, "UTF-8 BOM", "LF", "café\n"},
    {"utf16_le_with_mark",
     "\xFF\xFEG\x00r\x00\xFC\x00\xDF\x00"
     "e\x00,\x00 \x00\xE5"
     "e,g \x00=\xD8\x00\xDE\r\x00\n\x00"s,
     nullptr, "UTF-16 LE", "CRLF", "Grüße, 日本 😀\r\n"},
    {"utf16_be_with_mark",
     "\xFE\xFF\x00G\x00r\x00\xFC\x00\xDF\x00"
     "e\x00,\x00 e\xE5g,\x00 \xD8=\xDE\x00\x00\r\x00\n"s,
     nullptr, "UTF-16 BE", "CRLF", "Grüße, 日本 😀\r\n"},
    {"utf32_le_with_mark", "\xFF\xFE\x00\x00\xE9\x00\x00\x00\x00\xF6\x01\x00\n\x00\x00\x00"s, nullptr, "UTF-32 LE",
     "LF", "é😀\n"},
    {"shift_jis_memo_with_crlf",
     "\x94\x83\x82\xA2\x95\xA8\x83\x81\x83\x82\r\n\x8B\x8D\x93\xFB\x81"
     "A\x97\x91\x81"
     "A\x83p\x83\x93\r\n\x89w\x91O"
     "\x82\xCC\x83X\x81[\x83p\x81[\x82\xC5\x8C\xDF\x8C\xE3\x82\xC9\x94\x83\x82\xA4\x81"
     "B\r\n",
     nullptr, "Shift_JIS", "CRLF", "買い物メモ\r\n牛乳、卵、パン\r\n駅前のスーパーで午後に買う。\r\n"},
    {"euc_jp_memo",
     "\xC7\xE3\xA4\xA4\xCA\xAA\xA5\xE1\xA5\xE2\n\xB5\xED\xC6\xFD\xA1\xA2\xCD\xF1\xA1\xA2\xA5\xD1\xA5\xF3\n\xB1\xD8\xC1"
     "\xB0\xA4\xCE\xA5\xB9\xA1\xBC\xA5\xD1\xA1\xBC\xA4\xC7\xB8\xE1\xB8\xE5\xA4\xCB\xC7\xE3\xA4\xA6\xA1\xA3\n",
     nullptr, "EUC-JP", "LF", "買い物メモ\n牛乳、卵、パン\n駅前のスーパーで午後に買う。\n"},
    {"windows_1252_with_euro_and_quotes",
     "Le caf\xE9 co\xFBte 3 \x80 \x97 \xAB tr\xE8s cher \xBB, dit l\x92\xE9l\xE8ve.\n", nullptr, "Windows-1252", "LF",
     "Le café coûte 3 € — « très cher », dit l’élève.\n"},
    // The detector takes these bytes for ISO-8859-1 (they differ only in a few
    // letters), so the user reopens the file by its encoding's name.
    {"iso_8859_15_reopened_by_name", "Le c\xBDur de l'\xBDuvre co\xFBte 20 \xA4.\r\n", "ISO-8859-15", "ISO-8859-15",
     "CRLF", "Le cœur de l'œuvre coûte 20 €.\r\n"},
    {"crlf", "one\r\ntwo\r\n\r\nthree", nullptr, "UTF-8", "CRLF", "one\r\ntwo\r\n\r\nthree"},
    {"cr", "one\rtwo\r\rthree\r", nullptr, "UTF-8", "CR", "one\rtwo\r\rthree\r"},
    {"empty", "", nullptr, "UTF-8", "LF", ""},
};

TEST_F(document_commands, each_sample_file_opens_and_saves_back_to_its_own_bytes) {
  for (const auto& sample : sample_files) {
    SCOPED_TRACE(sample.name);
    const fs::path original = root() / (std::string(sample.name) + ".txt");
    const fs::path saved = root() / (std::string(sample.name) + "-saved.txt");
    put_file(original, sample.bytes);

    const auto opened = open(original, sample.given_encoding);
    ASSERT_TRUE(opened.has_value()) << opened.error();
    EXPECT_EQ((*opened)["encoding"], sample.encoding);
    EXPECT_EQ((*opened)["lineEnding"], sample.line_ending);
    EXPECT_EQ((*opened)["mixedLineEnds"], false);
    EXPECT_EQ(opened_text(*opened), sample.text);

    const auto written = save(saved, as_editor_text(opened_text(*opened)), (*opened)["encoding"].get<std::string>(),
                              (*opened)["lineEnding"].get<std::string>());
    ASSERT_TRUE(written.has_value()) << written.error();
    EXPECT_EQ(*written, nullptr);
    EXPECT_EQ(file_bytes(saved), sample.bytes);
  }
}

TEST_F(document_commands, each_sample_file_adopted_by_the_page_saves_back_to_its_own_bytes_from_the_host_copy) {
  for (const auto& sample : sample_files) {
    SCOPED_TRACE(sample.name);
    const fs::path original = root() / (std::string(sample.name) + ".txt");
    const fs::path saved = root() / (std::string(sample.name) + "-adopted.txt");
    put_file(original, sample.bytes);

    const auto opened = open(original, sample.given_encoding);
    ASSERT_TRUE(opened.has_value()) << opened.error();
    const json format = {
        {"path", original.string()}, {"encoding", (*opened)["encoding"]}, {"lineEnding", (*opened)["lineEnding"]}};
    json adoption = format;
    adoption["document"] = (*opened)["document"];
    adoption["version"] = ++version_;
    ASSERT_EQ(run("adopt_document", adoption), korvane::shell::command_result(nullptr));
    json saving = format;
    saving["path"] = saved.string();
    saving["version"] = version_;
    ASSERT_EQ(run("save_document", saving), korvane::shell::command_result(nullptr));
    EXPECT_EQ(file_bytes(saved), sample.bytes);
  }
}

TEST_F(document_commands, binary_data_is_refused_and_left_as_it_was) {
  const std::string samples[] = {
      // The start of a PNG image: the detector takes it for Windows-1252, but no text holds a zero byte.
      "\x89PNG\r\n\x1A\n\x00\x00\x00\rIHDR\x00\x00\x00\x10\x00\x00\x00\x10\x08\x06\x00\x00\x00\x1F\xF3\xFF"
      "a"s,
      // Bytes the detector finds no encoding for.
      "\x1F\x8B\x08\x00\xB4\xC3\x9A\x65\x02\x03\xF3\x48\xCD\xC9\xC9\x57\x08\xCF\x2F\xCA\x49\xE1\x02\x00\xF7\x92\x9D"s,
  };
  for (const auto& bytes : samples) {
    SCOPED_TRACE(bytes.substr(0, 4));
    const fs::path path = root() / "data.bin";
    put_file(path, bytes);
    const auto answer = open(path);
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error(), "Not a text file in an encoding korvane reads (binary data or an unknown encoding)");
    EXPECT_EQ(file_bytes(path), bytes);
  }
}

TEST_F(document_commands, a_given_encoding_decides_without_detection) {
  const fs::path path = root() / "doc.txt";
  put_file(path, "caf\xC3\xA9\n");
  const auto as_windows_1252 = open(path, "Windows-1252");
  ASSERT_TRUE(as_windows_1252.has_value()) << as_windows_1252.error();
  EXPECT_EQ(opened_text(*as_windows_1252), "cafÃ©\n");
  EXPECT_EQ((*as_windows_1252)["encoding"], "Windows-1252");

  // Opened by the name without the mark, the mark is still no character of the text.
  put_file(path, "\xEF\xBB\xBF"
                 "caf\xC3\xA9\n");
  const auto as_utf8 = open(path, "UTF-8");
  ASSERT_TRUE(as_utf8.has_value()) << as_utf8.error();
  EXPECT_EQ(opened_text(*as_utf8), "café\n");
  EXPECT_EQ((*as_utf8)["encoding"], "UTF-8");

  const struct {
    std::string bytes;
    const char* encoding;
  } refusals[] = {
      {"\x93\xFA\x96{", "UTF-8"},                 // Shift_JIS bytes
      {"\x93\xFA\x96{", "EUC-JP"},                // Shift_JIS bytes
      {"\xFF\xFE\x61\x00\x62"s, "UTF-16 LE"},     // an odd byte at the end
      {"\xFF\xFE\x00\xD8\x61\x00"s, "UTF-16 LE"}, // a lone surrogate
      {"\x82", "Shift_JIS"},                      // a lead byte cut short
      {"caf\x81", "Windows-1252"},                // a byte Windows-1252 leaves undefined
      // An ESC that starts no ISO-2022-JP escape sequence (found by fuzzing): read as a
      // character, it could never be written back.
      {*file_bytes(fs::path(KORVANE_FIXTURES) / "fuzz/iso-2022-jp-stray-escape.txt"), "ISO-2022-JP"},
  };
  for (const auto& refusal : refusals) {
    SCOPED_TRACE(refusal.encoding);
    put_file(path, refusal.bytes);
    const auto answer = open(path, refusal.encoding);
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error(), "The file is not valid "s + refusal.encoding);
  }
}

TEST_F(document_commands, bytes_the_detector_cannot_place_are_read_in_the_users_locale_first) {
  const fs::path path = root() / "short.txt";
  put_file(path, "\x83"
                 "e\x83"
                 "X\x83"
                 "g"); // "テスト" in Shift_JIS: too short for the detector
  const struct {
    const char* locale;
    const char* encoding;
    const char* text;
  } cases[] = {
      {"ja_JP.UTF-8", "Shift_JIS", "テスト"},
      {"C.UTF-8", "Windows-1252", "ƒeƒXƒg"},
  };
  for (const auto& sample : cases) {
    SCOPED_TRACE(sample.locale);
    const korvane::testing_support::scoped_env locale("LC_ALL", sample.locale);
    const auto answer = open(path);
    ASSERT_TRUE(answer.has_value()) << answer.error();
    EXPECT_EQ((*answer)["encoding"], sample.encoding);
    EXPECT_EQ(opened_text(*answer), sample.text);
  }
}

TEST_F(document_commands, the_most_frequent_line_end_wins_and_a_mix_is_reported) {
  const struct {
    const char* text;
    const char* line_ending;
    bool mixed;
  } cases[] = {
      {"a\r\nb\r\nc\nd", "CRLF", true},
      {"a\rb\rc\r\nd\n", "CR", true},
      {"a\nb\r\n", "LF", true}, // a tie
      {"a\r\nb\r", "LF", true}, // a tie without LF
      {"no line end", "LF", false},
      {"\r\n", "CRLF", false},
      {"\r", "CR", false},
      {"\n\r", "LF", true}, // "\n\r" is two line ends, not one
      {"eight bytes then\r\n a line end\r\n past a word\n", "CRLF", true},
  };
  for (const auto& sample : cases) {
    SCOPED_TRACE(sample.text);
    put_file(root() / "doc.txt", sample.text);
    const auto answer = open(root() / "doc.txt");
    ASSERT_TRUE(answer.has_value()) << answer.error();
    EXPECT_EQ(opened_text(*answer), sample.text);
    EXPECT_EQ((*answer)["lineEnding"], sample.line_ending);
    EXPECT_EQ((*answer)["mixedLineEnds"], sample.mixed);
  }
}

TEST_F(document_commands, a_character_the_encoding_cannot_hold_stops_the_save_and_is_named) {
  const struct {
    const char* encoding;
    const char* line_ending;
    const char* content;
    const char* character;
    int line;
    int column;
  } cases[] = {
      {"Windows-1252", "LF", "café\nnaïve ✓ ok", "✓", 2, 7},   // after letters it holds
      {"Shift_JIS", "CRLF", "日本語\n\nテスト😀", "😀", 3, 4},   // lines counted in the CRLF text
      {"ISO-8859-1", "CR", "a\nb\nc€", "€", 3, 2},             // lines counted in the CR text
      {"KOI8-R", "LF", "Привет\ncafé", "é", 2, 4},             // two-byte UTF-8 counts one column
      {"EUC-KR", "CRLF", "한국어\n日本語 😀", "😀", 2, 5},       // the first it cannot hold
      {"ISO-2022-JP", "LF", "日本\nab\x1b$Bcd", "\x1b", 2, 3}, // would read back as a switch to JIS X 0208
      {"Windows-1252", "LF", "ok नमस्ते", "न", 1, 4},            // three bytes led by E0
  };
  for (const auto& sample : cases) {
    SCOPED_TRACE(sample.encoding);
    const fs::path path = root() / "kept.txt";
    put_file(path, "old");
    const auto answer = save(path, sample.content, sample.encoding, sample.line_ending);
    ASSERT_TRUE(answer.has_value()) << answer.error();
    EXPECT_EQ(*answer, (json{{"unencodable",
                              {{"character", sample.character}, {"line", sample.line}, {"column", sample.column}}}}));
    EXPECT_EQ(file_bytes(path), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(root()), fs::directory_iterator()), 1);
  }
}

TEST_F(document_commands, a_page_position_counts_utf16_code_units_and_every_line_end) {
  const struct {
    const char* text;
    std::size_t offset;
    std::size_t line;
    std::size_t column;
  } cases[] = {
      {"😀x", 4, 1, 3},
      {"é日x", 5, 1, 3},
      {"a\r\nb\rc\nx", 7, 4, 1},
      {"a\r\nbc", 4, 2, 2},
  };
  for (const auto& sample : cases) {
    SCOPED_TRACE(sample.text);
    const auto position = korvane::files::position_in_text(sample.text, sample.offset);
    EXPECT_EQ(position.line, sample.line);
    EXPECT_EQ(position.column, sample.column);
  }
}

TEST_F(document_commands, unknown_encoding_and_line_end_names_are_refused_before_the_disk) {
  const fs::path path = root() / "doc.txt";
  for (const char* name : {"utf-8", "UTF8", "Latin-1", "SJIS", "UTF-16", "", "UTF-8 "}) {
    SCOPED_TRACE(name);
    const auto opened = open(root() / "missing.txt", name);
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error(), "Unknown encoding: "s + name);
    const auto saved = save(path, "text", name, "LF");
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error(), "Unknown encoding: "s + name);
  }
  for (const char* name : {"lf", "CRLF ", "\\r\\n", "", "Unix"}) {
    SCOPED_TRACE(name);
    const auto saved = save(path, "text", "UTF-8", name);
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error(), "Unknown line end: "s + name);
  }
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(document_commands, every_encoding_of_the_list_saves_what_it_opens) {
  // Plain ASCII with each line end, which every encoding holds; the marked
  // encodings are opened by their mark, the others by name.
  const std::string content = "line one\nline two\n";
  for (const char* encoding : {"UTF-8",        "UTF-8 BOM",    "UTF-16 LE",    "UTF-16 BE",  "UTF-32 LE",  "UTF-32 BE",
                               "Shift_JIS",    "EUC-JP",       "ISO-2022-JP",  "GB18030",    "Big5",       "EUC-KR",
                               "Windows-1250", "Windows-1251", "Windows-1252", "ISO-8859-1", "ISO-8859-2", "ISO-8859-5",
                               "ISO-8859-7",   "ISO-8859-9",   "ISO-8859-15",  "KOI8-R"}) {
    for (const char* line_ending : {"LF", "CRLF", "CR"}) {
      SCOPED_TRACE(std::string(encoding) + " " + line_ending);
      const fs::path path = root() / "doc.txt";
      ASSERT_EQ(save(path, content, encoding, line_ending), korvane::shell::command_result(nullptr));
      const auto opened = open(path, encoding);
      ASSERT_TRUE(opened.has_value()) << opened.error();
      EXPECT_EQ(as_editor_text(opened_text(*opened)), content);
      EXPECT_EQ((*opened)["lineEnding"], line_ending);
    }
  }
}

TEST_F(document_commands, iso_2022_jp_ends_each_line_back_in_ascii) {
  const fs::path path = root() / "jis.txt";
  ASSERT_EQ(save(path, "日本\n語", "ISO-2022-JP", "CRLF"), korvane::shell::command_result(nullptr));
  EXPECT_EQ(file_bytes(path), "\x1B$BF|K\\\x1B(B\r\n\x1B$B8l\x1B(B");
}

TEST_F(document_commands, open_refuses_what_read_file_refuses) {
  fs::create_directory(root() / "folder");
  ASSERT_EQ(::mkfifo((root() / "pipe").c_str(), 0600), 0);
  put_file(root() / "huge.txt", "");
  fs::resize_file(root() / "huge.txt", std::uint64_t{257} * 1024 * 1024);
  const struct {
    fs::path path;
    const char* text;
  } refusals[] = {
      {root() / "missing.txt", "No such file or directory (os error 2)"},
      {root() / "folder", "Is a directory (os error 21)"},
      {root() / "pipe", "Not a regular file"},
      {root() / "huge.txt", "File too large to open (more than 256 MiB)"},
  };
  for (const auto& refusal : refusals) {
    SCOPED_TRACE(refusal.path.string());
    // In a child, so that a read that blocked would fail the test rather than hang it.
    EXPECT_EQ(in_child([&]() -> std::string {
                const auto answer = open(refusal.path);
                return answer ? "opened" : answer.error();
              }),
              refusal.text);
  }
}

TEST_F(document_commands, save_refuses_what_write_file_refuses_and_changes_nothing) {
  fs::create_directory(root() / "folder");
  put_file(root() / "folder" / "inside.txt", "kept");
  const auto answer = save(root() / "folder", "text", "Shift_JIS", "CRLF");
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(), "Is a directory (os error 21)");
  EXPECT_EQ(file_bytes(root() / "folder" / "inside.txt"), "kept");
}

} // namespace

// The host's copy of the open document: the editor's change sets applied to it, the copies
// parting and mending through a whole-text resend, saves written from it, and the unsaved
// text a page loaded again takes back.
#include <gtest/gtest.h>

#include <random>

#include "commands/document_changes.hpp"
#include "commands/host_document.hpp"
#include "commands/text_pieces.hpp"
#include "commands_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using korvane::commands::document_text;
using korvane::commands::editor_units;
using korvane::testing_support::command_test;
using korvane::testing_support::file_bytes;
using nlohmann::json;

// What the host answers when a batch, save or adoption does not match what it holds. The page then
// sends its text whole through replace_document. Success is answered with null.
const json resend = {{"resend", true}};

// The text is given as UTF-8 with any line breaks, while the counts in the sets are UTF-16 units
// with one unit for each break.
struct change_case {
  const char* name;
  std::string initial;
  /// Change sets applied one after the other, as the page sends them.
  std::vector<json> sets;
  std::string expected;
};

TEST(document_changes, each_change_set_applies_as_the_editor_applied_it) {
  // In a set, a number keeps that many units, and an array removes its first element's count and
  // inserts the strings after it, joined by line breaks. Take "0123456789": remove "0" and insert
  // "A", keep "123", remove "45", keep "67", insert "B\nC", keep "89". That gives "A12367B\nC89",
  // and the counts 1+3+2+2+0+2 add up to the old length of 10.
  const change_case cases[] = {
      {"insert_at_the_start", "world", {json::parse(R"([[0, "hello "], 5])")}, "hello world"},
      {"insert_at_the_end", "ab", {json::parse(R"([2, [0, "c"]])")}, "abc"},
      {"delete", "abcdef", {json::parse(R"([1, [3], 2])")}, "aef"},
      {"replace", "one two three", {json::parse(R"([4, [3, "2"], 6])")}, "one 2 three"},
      {"lines_inserted_join_with_line_breaks", "ab", {json::parse(R"([1, [0, "x", "", "y"], 1])")}, "ax\n\nyb"},
      {"several_changes_in_one_set_count_from_the_old_text",
       "0123456789",
       {json::parse(R"([[1, "A"], 3, [2], 2, [0, "B", "C"], 2])")},
       "A12367B\nC89"},
      {"positions_count_surrogate_pairs_as_two_units",
       "a😀b🎌c",
       {json::parse(R"([3, [1, "日本"], [2, "x"], 1])")},
       "a😀日本xc"},
      {"line_breaks_count_as_one_unit", "one\ntwo\nthree", {json::parse(R"([4, [4, "2", "2"], 5])")}, "one\n2\n2three"},
      {"a_file_read_with_crlf_is_counted_with_single_breaks",
       "a\r\nb\rc",
       {json::parse(R"([4, [1, "C"]])")},
       "a\nb\nC"},
      {"set_after_set_moving_back_and_forth",
       "日本語のテキスト",
       {json::parse(R"([8, [0, "。"]])"), json::parse(R"([[1], 8])"), json::parse(R"([3, [0, "🎌"], 5])"),
        json::parse(R"([[0, "x"], 10])")},
       "x本語の🎌テキスト。"},
      {"everything_replaced", "old", {json::parse(R"([[3, "new", "text"]])")}, "new\ntext"},
      {"an_empty_set_of_an_empty_text", "", {json::array()}, ""},
      {"long_lines_broken_by_crlf_and_cr_count_one_unit_per_break",
       "0123456789abcdef\r\n0123456789\rxyz",
       {json::parse(R"([31, [0, "!"]])")},
       "0123456789abcdef\n0123456789\nxyz!"},
      {"half_a_pair_left_alone_is_saved_as_a_replacement_character",
       "a😀b",
       {json::parse(R"([2, [1], 1])")},
       "a\xEF\xBF\xBD"
       "b"},
      {"half_a_pair_at_the_very_end_is_saved_as_a_replacement_character",
       "a😀",
       {json::parse(R"([2, [1]])")},
       "a\xEF\xBF\xBD"},
  };
  for (const auto& sample : cases) {
    SCOPED_TRACE(sample.name);
    document_text text;
    // The conversion turns CRLF and CR into single breaks before anything is counted: "a\r\nb\rc"
    // holds 5 units, which is why its set keeps 4 and replaces 1.
    text.assign(editor_units(sample.initial));
    for (const auto& set : sample.sets) {
      // Each set is checked against the length left by the sets before it, not against the initial
      // text. Edits are applied only after the whole set has been read.
      const auto edits = korvane::commands::read_change_set(set, text.size());
      ASSERT_TRUE(edits.has_value()) << edits.error();
      apply_edits(text, *edits);
    }
    // A cut may fall between the halves of a surrogate pair. The remaining half has no UTF-8 form
    // and is written as the replacement character.
    EXPECT_EQ(text.utf8(), sample.expected);
  }
}

TEST(document_changes, a_set_that_does_not_span_the_text_or_is_malformed_is_refused) {
  // All are read against a text of 4 units. Some fail on their span: [2, [1, "x"]] covers 3 and
  // [3, [2, "x"]] covers 5. Others add up to exactly 4, such as [-1, 5], [1.5, 2.5] and [[], 4],
  // so comparing the sum alone would let them through.
  const std::pair<const char*, json> cases[] = {
      {"shorter_than_the_text", json::parse(R"([2, [1, "x"]])")},
      {"longer_than_the_text", json::parse(R"([5, [1]])")},
      {"removes_past_the_end", json::parse(R"([3, [2, "x"]])")},
      {"a_negative_count", json::parse(R"([-1, 5])")},
      {"a_line_that_is_no_string", json::parse(R"([[1, 5], 3])")},
      {"an_empty_change", json::parse(R"([[], 4])")},
      {"a_fraction", json::parse(R"([1.5, 2.5])")},
      {"not_an_array", json::parse(R"({"length": 4})")},
  };
  for (const auto& [name, set] : cases) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(korvane::commands::read_change_set(set, 4).has_value());
  }
}

class host_document : public command_test {
protected:
  // A null path stands for a document that has not been saved anywhere yet. The given version
  // becomes the base that the next change must name.
  json replace(std::int64_t version, const std::string& text, const json& path = nullptr, bool dirty = true) {
    return answer("replace_document", {{"version", version},
                                       {"text", text},
                                       {"path", path},
                                       {"encoding", "UTF-8"},
                                       {"lineEnding", "LF"},
                                       {"dirty", dirty}});
  }

  // The changes count from the text at version `base`, and `version` is the number the text has
  // after them.
  json change(std::int64_t base, std::int64_t version, const json& changes, std::int64_t cursor = 0) {
    return answer("change_document", {{"base", base}, {"version", version}, {"changes", changes}, {"cursor", cursor}});
  }

  // No text is sent: the host writes its own copy, so the version tells it which state the page
  // means.
  json save(const fs::path& path, std::int64_t version, const std::string& encoding = "UTF-8",
            const std::string& line_ending = "LF") {
    return answer("save_document",
                  {{"path", path.string()}, {"version", version}, {"encoding", encoding}, {"lineEnding", line_ending}});
  }

  /// The command's answer; a failure fails the test.
  json answer(std::string_view name, const json& args) {
    auto result = run(name, args);
    EXPECT_TRUE(result.has_value()) << name << ": " << result.error();
    // A failed command yields a null value, which equals the answer for success. The expectation
    // above has already failed the test by then, so the two are not confused.
    return result ? *result : json();
  }
};

TEST_F(host_document, a_batch_for_another_version_asks_for_the_whole_text_and_changes_nothing) {
  const fs::path target = root() / "notes.txt";
  ASSERT_EQ(replace(3, "base"), nullptr);
  // The host is at version 3, so changes counted from version 2 are turned away even though their
  // span of 4 fits "base".
  EXPECT_EQ(change(2, 4, json::parse(R"([4, [0, "!"]])")), resend) << "a batch lost before this one";
  // Here the version is right, but the set keeps 5 units of a text that has 4.
  EXPECT_EQ(change(3, 4, json::parse(R"([5, [0, "!"]])")), resend) << "a batch that does not fit the text";
  EXPECT_EQ(save(target, 4), resend) << "a save of a version the host does not have";
  EXPECT_FALSE(fs::exists(target));

  // The same step from 3 to 4 is accepted now, which shows that the refused batches moved neither
  // the text nor the version.
  ASSERT_EQ(change(3, 4, json::parse(R"([4, [0, "!"]])")), nullptr);
  EXPECT_EQ(save(target, 4), nullptr);
  EXPECT_EQ(file_bytes(target), "base!");
}

TEST_F(host_document, an_opened_file_is_read_in_pieces_that_join_to_its_text) {
  const fs::path path = root() / "big.txt";
  std::string text;
  // Stops just past two full pieces and 100 bytes, which makes a third piece necessary. The lines
  // mix characters of one, three and four bytes with CRLF, so a piece border may come close to any
  // of them.
  for (int line = 0; text.size() < 2 * korvane::commands::text_piece_bytes + 100; ++line) {
    text += "line " + std::to_string(line) + " \u65e5\u672c\U0001F600\r\n";
  }
  korvane::testing_support::put_file(path, text);
  const json opened = answer("open_document", {{"path", path.string()}});
  EXPECT_FALSE(opened.contains("text")) << "the text never crosses in one string";
  EXPECT_EQ(opened["pieces"], 3);
  // A plain comparison inside EXPECT_TRUE keeps a failure from printing two very long texts. The
  // pieces carry the file's own CRLF breaks.
  EXPECT_TRUE(opened_text(opened) == text);
  EXPECT_EQ(opened["lineEnding"], "CRLF");
}

TEST_F(host_document, a_piece_of_a_text_no_longer_held_or_past_its_end_is_refused_with_a_reason) {
  const fs::path path = root() / "doc.txt";
  korvane::testing_support::put_file(path, "one\ntwo\n");
  // Goes through run and not answer, because most of these calls are meant to fail and their error
  // text is what is compared.
  const auto piece = [&](const json& document, std::int64_t index) {
    return run("read_opened_piece", {{"document", document}, {"index", index}});
  };
  const json first = answer("open_document", {{"path", path.string()}});
  ASSERT_EQ(first["pieces"], 1);
  // Pieces are numbered from 0, so index 0 is the whole text of a file with one piece, and index 1
  // is already past the end.
  EXPECT_EQ(piece(first["document"], 0), korvane::shell::command_result("one\ntwo\n"));
  const auto number = first["document"].get<std::int64_t>();
  const struct {
    const char* name;
    std::int64_t document;
    std::int64_t index;
    std::string error;
  } cases[] = {
      {"an_index_past_the_last_piece", number, 1,
       "the opened file " + std::to_string(number) + " has no piece 1 (it has 1)"},
      {"a_negative_index", number, -1, "the opened file " + std::to_string(number) + " has no piece -1 (it has 1)"},
      {"a_number_never_given", number + 5, 0,
       "the opened file " + std::to_string(number + 5) +
           " is no longer held: another file was read or the document replaced since"},
  };
  for (const auto& refused : cases) {
    SCOPED_TRACE(refused.name);
    EXPECT_EQ(piece(refused.document, refused.index), std::unexpected(refused.error));
  }

  const auto stale = [](const json& document) {
    return std::unexpected("the opened file " + document.dump() +
                           " is no longer held: another file was read or the document replaced since");
  };
  // Reading the same path again gives a new number. The old one is stale from then on, even though
  // the file has not changed.
  const json second = answer("open_document", {{"path", path.string()}});
  EXPECT_EQ(piece(first["document"], 0), stale(first["document"])) << "another file read";
  // Replacing the document lets go of the opened text as well, so the number that was good a
  // moment ago is refused.
  ASSERT_EQ(replace(1, "new"), nullptr);
  EXPECT_EQ(piece(second["document"], 0), stale(second["document"])) << "the document replaced (New)";
}

TEST_F(host_document, an_opened_file_is_adopted_without_its_text_crossing_again_until_another_is_read) {
  const fs::path first = root() / "first.txt";
  const fs::path second = root() / "second.txt";
  korvane::testing_support::put_file(first, "一\r\n二\r\n");
  korvane::testing_support::put_file(second, "other");
  const auto opened_first = answer("open_document", {{"path", first.string()}});
  const auto opened_second = answer("open_document", {{"path", second.string()}});
  // The document number selects the text, and the path is only what the adopted document will be
  // called. That is why it can stay `first` even when the text of second.txt is adopted.
  const auto adopt = [&](const json& opened) {
    return answer("adopt_document", {{"document", opened["document"]},
                                     {"version", 7},
                                     {"path", first.string()},
                                     {"encoding", "UTF-8"},
                                     {"lineEnding", "CRLF"}});
  };
  // Opening the second file has displaced the first. The refusal leaves the held text alone, as
  // the next adoption succeeds.
  EXPECT_EQ(adopt(opened_first), resend) << "only the last file read is held";
  ASSERT_EQ(adopt(opened_second), nullptr);
  // Adoption moves the held text into the document, so the same number works once.
  EXPECT_EQ(adopt(opened_second), resend) << "an adopted text is let go";

  ASSERT_EQ(answer("open_document", {{"path", first.string()}})["document"].is_number_integer(), true);
  // The editor counts "一\n二\n" (four units): the change appends after the last line break.
  ASSERT_EQ(adopt(answer("open_document", {{"path", first.string()}})), nullptr);
  // Version 7 was set by the adoption and serves as the base. The bytes on disk are more than the
  // 4 units counted, as each CRLF is one unit and each of these characters takes three bytes.
  ASSERT_EQ(change(7, 8, json::parse(R"([4, [0, "三"]])")), nullptr);
  ASSERT_EQ(save(first, 8, "UTF-8", "CRLF"), nullptr);
  // The save turns the single breaks back into CRLF, so the old lines return byte for byte.
  EXPECT_EQ(file_bytes(first), "一\r\n二\r\n三");
}

TEST_F(host_document, an_adopted_file_is_saved_text_and_never_comes_back_as_unsaved) {
  const fs::path file = root() / "opened.txt";
  korvane::testing_support::put_file(file, "as on disk\n");
  const auto opened = answer("open_document", {{"path", file.string()}});
  ASSERT_EQ(answer("adopt_document", {{"document", opened["document"]},
                                      {"version", 1},
                                      {"path", file.string()},
                                      {"encoding", "UTF-8"},
                                      {"lineEnding", "LF"}}),
            nullptr);
  // Adoption leaves the document clean, since its text is what the disk holds, and only unsaved
  // text is offered for recovery.
  EXPECT_EQ(answer("recover_document", json::object()), nullptr);
}

TEST_F(host_document, the_unsaved_text_comes_back_and_a_saved_one_never_does) {
  const fs::path target = root() / "kept.txt";
  EXPECT_EQ(answer("recover_document", json::object()), nullptr) << "nothing was typed yet";

  // Sent as not dirty, so the document has text and a path and still nothing to recover.
  ASSERT_EQ(replace(1, "draft", target.string(), false), nullptr);
  EXPECT_EQ(answer("recover_document", json::object()), nullptr) << "a clean document needs no rescue";
  // "draft" is 5 units, and the space and the emoji add 1 and 2, which puts the cursor at 8, the
  // end of the text. The change alone makes the document dirty.
  ASSERT_EQ(change(1, 2, json::parse(R"([5, [0, " 😀"]])"), 8), nullptr);
  EXPECT_EQ(answer("recover_document", json::object()), (json{{"path", target.string()},
                                                              {"text", "draft 😀"},
                                                              {"encoding", "UTF-8"},
                                                              {"lineEnding", "LF"},
                                                              {"cursor", 8},
                                                              {"version", 2}}));

  // A successful save of the version that is held clears the dirty state.
  ASSERT_EQ(save(target, 2, "UTF-16 LE", "CRLF"), nullptr);
  EXPECT_EQ(answer("recover_document", json::object()), nullptr) << "the saved text is not brought back as unsaved";

  // Changes only the description of the document, with no text and no new version. Marked dirty,
  // it makes the same text recoverable again, now with the new line ending.
  ASSERT_EQ(answer("describe_document",
                   {{"path", target.string()}, {"encoding", "UTF-8"}, {"lineEnding", "CR"}, {"dirty", true}}),
            nullptr);
  const auto recovered = answer("recover_document", json::object());
  EXPECT_EQ(recovered["text"], "draft 😀");
  EXPECT_EQ(recovered["lineEnding"], "CR") << "a line end chosen after the save is an unsaved change too";
}

TEST(host_document_copy, readers_see_the_whole_state_and_hear_of_each_change) {
  // Named in full because the fixture in this file has the same short name.
  korvane::commands::host_document document;
  // The hook reads the document itself, as the draft writer does: it runs after the change, outside the lock.
  std::vector<std::int64_t> heard;
  // Each call records the version it can see, so the list shows both how often the hook ran and
  // that the new state was already in place.
  document.on_change([&] { heard.push_back(document.snapshot().version); });
  document.replace(5, "日本\r\n", {.path = "/tmp/a.txt", .encoding = "Shift_JIS", .line_ending = "CRLF"}, false);
  ASSERT_EQ(document.change(5, 6, json::parse(R"([[0, "🎌"], 3])"), 2), korvane::commands::change_outcome::applied);
  // The set spans all 5 units of the current text, so only the outdated base of 5 can be the
  // reason for the refusal. The hook must stay silent too.
  EXPECT_EQ(document.change(5, 6, json::parse(R"([5])"), 0), korvane::commands::change_outcome::resend);
  const auto now = document.snapshot();
  EXPECT_EQ(now.format.path, "/tmp/a.txt");
  EXPECT_EQ(now.format.encoding, "Shift_JIS");
  EXPECT_EQ(now.format.line_ending, "CRLF");
  // The CRLF of the replaced text is held as a single break, so the change kept 3 units. The
  // cursor of 2 stands right after the flag, which is a surrogate pair.
  EXPECT_EQ(now.text, "🎌日本\n");
  EXPECT_EQ(now.cursor, 2);
  EXPECT_TRUE(now.dirty);
  EXPECT_EQ(now.version, 6);
  EXPECT_EQ(heard, (std::vector<std::int64_t>{5, 6})) << "a refused batch changes nothing";
}

// The page's side of the exchange, for the random test: a text of its own, kept as characters
// with their UTF-8 bytes and their length in UTF-16 units, and change sets built from random
// edits the way the editor builds them.
class editing_page {
public:
  // The seed fixes the whole run of edits, so a failing seed named in the trace can be repeated.
  explicit editing_page(std::uint32_t seed) : random_(seed) {}

  /// A random change set of one to three edits on the page's text, applied to it.
  json edit() {
    // Two cut positions for each edit, in characters of the old text. Once sorted, neighbours form
    // ranges that may touch but not overlap, and an empty range makes a pure insertion.
    std::vector<std::size_t> cuts(pick(1, 3) * 2);
    for (auto& cut : cuts) {
      cut = pick(0, text_.size());
    }
    std::ranges::sort(cuts);
    json set = json::array();
    std::vector<character> next;
    std::size_t done = 0;
    for (std::size_t index = 0; index < cuts.size(); index += 2) {
      const std::size_t from = cuts[index];
      const std::size_t to = cuts[index + 1];
      // A stretch of length zero is left out, so two changes may follow each other directly.
      if (from > done) {
        set.push_back(units(done, from));
      }
      // Lengths go out in UTF-16 units although the cuts count characters. For example, "ab" cut
      // at 1 and 1 with two empty lines inserted gives [1, [0, "", ""], 1], and the text becomes
      // "a\nb".
      json change = json::array({units(from, to)});
      next.insert(next.end(), text_.begin() + static_cast<std::ptrdiff_t>(done),
                  text_.begin() + static_cast<std::ptrdiff_t>(from));
      // An entry without lines deletes and inserts nothing; one with two empty lines inserts a
      // single break.
      const auto& lines = pieces_[pick(0, pieces_.size() - 1)];
      for (std::size_t line = 0; line < lines.size(); ++line) {
        // The break enters the page's text as a character of its own, but not the set, where the
        // border between two strings already stands for it.
        if (line > 0) {
          next.push_back({"\n", 1});
        }
        std::string bytes;
        for (const auto& each : lines[line]) {
          bytes += each.bytes;
          next.push_back(each);
        }
        change.push_back(bytes);
      }
      set.push_back(change);
      done = to;
    }
    // The rest must be counted too, since a set has to span the whole old text.
    if (done < text_.size()) {
      set.push_back(units(done, text_.size()));
    }
    next.insert(next.end(), text_.begin() + static_cast<std::ptrdiff_t>(done), text_.end());
    // Replaced only at the end, because all cuts and lengths refer to the text before the edit.
    text_ = std::move(next);
    return set;
  }

  /// The page's text as UTF-8, each line break written as `line_break`.
  [[nodiscard]] std::string bytes(std::string_view line_break = "\n") const {
    std::string all;
    for (const auto& each : text_) {
      // Breaks are stored as "\n" and translated only on the way out, which lets the same text be
      // compared with a file saved with CRLF.
      all += each.bytes == "\n" ? std::string(line_break) : each.bytes;
    }
    return all;
  }

  // Both ends are included. Each call advances the generator, so an added or reordered call
  // changes everything that follows for a given seed.
  std::size_t pick(std::size_t least, std::size_t most) {
    return std::uniform_int_distribution<std::size_t>(least, most)(random_);
  }

private:
  // Keeping whole characters means that a cut never falls inside a surrogate pair. The parts of a
  // joined emoji are separate entries, so such a sequence can still be split between them.
  struct character {
    std::string bytes;
    std::size_t units;
  };

  // The UTF-16 length of the characters from `from` to `to`.
  [[nodiscard]] std::size_t units(std::size_t from, std::size_t to) const {
    std::size_t length = 0;
    for (std::size_t at = from; at < to; ++at) {
      length += text_[at].units;
    }
    return length;
  }

  std::mt19937 random_;
  std::vector<character> text_;
  // What an edit puts in: lines of characters.
  const std::vector<std::vector<std::vector<character>>> pieces_ = {
      {},
      {{{"a", 1}}},
      {{{"日", 1}, {"本", 1}, {"語", 1}}},
      {{{"😀", 2}}},
      {{}, {}},
      {{{"é", 1}}, {{"ü", 1}, {"x", 1}}},
      {{{"テ", 1}, {"キ", 1}, {"ス", 1}, {"ト", 1}}, {{"🎌", 2}}},
      {{{"x", 1}}, {}, {{"y", 1}}},
      {{{"👨", 2}, {"\u200d", 1}, {"👩", 2}}, {{"Ω", 1}}},
  };
};

TEST_F(host_document, random_edits_of_multibyte_text_save_the_bytes_of_the_page_text) {
  for (std::uint32_t seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    editing_page page(seed);
    // Each seed makes 150 steps of one version each, so its numbers run from seed * 1000 to 150
    // above and stay below those of the next seed.
    std::int64_t version = std::int64_t{seed} * 1000;
    ASSERT_EQ(replace(version, ""), nullptr);
    for (int step = 0; step < 150; ++step) {
      const json set = page.edit();
      // About one step in 31. The edit is already in the page's text at this point, so sending
      // that text whole also delivers the edit the host has missed.
      if (page.pick(0, 30) == 0) {
        // A batch lost on the way: the next one does not fit, and the page sends its text whole.
        ASSERT_EQ(change(version - 1, version + 1, set), resend);
        ASSERT_EQ(replace(++version, page.bytes()), nullptr);
        continue;
      }
      // The edit is applied on both sides independently, and a mismatch in length shows up at once
      // as a resend, with the set printed.
      ASSERT_EQ(change(version, version + 1, set), nullptr) << set.dump();
      ++version;
    }
    const fs::path target = root() / ("random-" + std::to_string(seed) + ".txt");
    ASSERT_EQ(save(target, version, "UTF-8", "CRLF"), nullptr);
    // The final comparison covers the contents: edits that had the right length but landed in the
    // wrong place would pass every step above and be caught here.
    ASSERT_EQ(file_bytes(target), page.bytes("\r\n"));
  }
}

} // namespace

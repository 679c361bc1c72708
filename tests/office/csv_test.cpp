/*
 * Checks CSV from single fields up to whole import files. Text is cut into records, records into
 * fields, and the columns become language pairs, units with notes or plain records. For the
 * bilingual readers a BILINGUAL_DIRECTION decides which column is the source: detection first,
 * then a question to the user if detection does not settle it. The fixture replaces the file
 * system with the map files_ and counts the questions in questions_.
 */
#include "office/csv.h"

#include "testing/temp_dir.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace qelt {

// googletest finds this by argument-dependent lookup, which does not look into the unnamed
// namespace below, so it has to stay outside it. The order note, target, source is also that of
// the braced units in the expectations.
void PrintTo(const IMPORT_UNIT& unit, std::ostream* out) {
    *out << "{" << unit.note << "|" << unit.target << "|" << unit.source << "}";
}

namespace {

TEST(WriteCsvField, QuotesOnlyWhenNeeded) {
    struct Case {
        std::string field;
        std::string written;
    };
    // A comma, a quote, CR or LF forces quotes, and quotes inside are doubled: a field of two
    // quotes is written as six. Blanks alone and the empty field stay bare.
    const Case cases[] = {
        {"plain", "plain"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\rhere", "\"cr\rhere\""},
        {"\"\"", "\"\"\"\"\"\""},
        {"end\"", "\"end\"\"\""},
        {"   ", "   "},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        std::ostringstream out;
        EXPECT_TRUE(write_csv_field(out, c.field));
        EXPECT_EQ(out.str(), c.written);
        // append_csv_field must add to the string and keep what is there, unlike the readers
        // below, which replace their output.
        std::string appended = "x,";
        append_csv_field(appended, c.field);
        EXPECT_EQ(appended, "x," + c.written);
    }
}

// With badbit set, a standard stream insertion writes nothing, so the function has to pass the
// failure on through its result.
TEST(WriteCsvField, ReportsAFailedStream) {
    std::ostringstream out;
    out.setstate(std::ios::badbit);
    EXPECT_FALSE(write_csv_field(out, "x"));
}

TEST(SplitCsvRecord, ReadsQuotedAndPlainFields) {
    struct Case {
        std::string record;
        std::vector<std::string> fields;
    };
    // A comma at the very end opens no further field: "a,b," has two fields, "," has one empty
    // field and an empty record has none. Quotes are read leniently: text after a closing quote
    // joins the field, a lone quote inside a plain field is kept, and an unclosed quote takes the
    // rest of the record, commas included.
    const Case cases[] = {
        {"\"a,1\",\"b\"", {"a,1", "b"}},
        {"a,,b", {"a", "", "b"}},
        {"a,b,", {"a", "b"}},
        {",", {""}},
        {"", {}},
        {"\"two\nlines\",x", {"two\nlines", "x"}},
        {"\"a\"\"b\"", {"a\"b"}},
        {"a\"\"b", {"a\"b"}},
        {"a\"b", {"a\"b"}},
        {"\"a\"tail,b", {"atail", "b"}},
        {"\"never closed,b", {"never closed,b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        // The old element shows that the result replaces the vector's contents; even the empty
        // record has to leave it empty.
        std::vector<std::string> fields{"stale"};
        EXPECT_EQ(split_csv_record(fields, c.record), c.fields.size());
        EXPECT_EQ(fields, c.fields);
    }
}

TEST(ReadCsvField, FalseAtTheEnd) {
    std::string field = "unchanged";
    // Position 3 is the length of "abc", so there is nothing left to read. The field must then
    // keep its old value.
    std::size_t position = 3;
    EXPECT_FALSE(read_csv_field(field, "abc", position));
    EXPECT_EQ(field, "unchanged");
}

TEST(CsvRoundTrip, FieldsSurviveWritingAndReading) {
    const std::vector<std::string> fields = {"plain", "with,comma", "with \"quotes\"", "line\r\nbreak", " blanks "};
    std::ostringstream out;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i != 0) out << ',';
        ASSERT_TRUE(write_csv_field(out, fields[i]));
    }
    out << "\r\n";
    std::vector<std::string_view> records;
    // The same record twice, so exactly two records prove that the line break inside the quoted
    // field did not split it. The text needs a name because the records are views into it.
    const std::string text = out.str() + out.str();
    ASSERT_EQ(split_csv_lines(records, text, true), 2u);
    std::vector<std::string> read;
    split_csv_record(read, records[0]);
    // Records are trimmed, so the blanks of the last field go; the rest comes back unchanged.
    std::vector<std::string> expected = fields;
    expected.back() = " blanks";
    EXPECT_EQ(read, expected);
}

TEST(SplitCsvLines, LineEndsAndEmptyRecords) {
    struct Case {
        const char* name;
        std::string text;
        bool drop_empty;
        std::vector<std::string_view> records;
    };
    // A quote opens a quoted part only at the start of a field, blanks aside. So the line break in
    // a, "x\ny" belongs to the record, while the one after a"b ends it. Records are trimmed, which
    // turns a line of blanks into an empty record; drop_empty decides whether it is kept.
    const Case cases[] = {
        {"CRLF", "a,b\r\nc,d\r\n", true, {"a,b", "c,d"}},
        {"LF", "a,b\nc,d\n", true, {"a,b", "c,d"}},
        {"LFCR", "a,b\n\rc,d\n\r", true, {"a,b", "c,d"}},
        {"CR", "a,b\rc,d", true, {"a,b", "c,d"}},
        {"blank lines are dropped", "a\n\n  \n\tb\n", true, {"a", "b"}},
        {"blank lines kept as empty records", "a\n  \nb", false, {"a", "", "b"}},
        {"line break inside quotes", "\"x\ny\",z\nw", true, {"\"x\ny\",z", "w"}},
        {"quote after blanks still opens", "a, \"x\ny\"\nw", true, {"a, \"x\ny\"", "w"}},
        {"quote inside a field does not open", "a\"b\nc", true, {"a\"b", "c"}},
        {"doubled quotes inside a quoted field", "\"a\"\"\nb\"\nc", true, {"\"a\"\"\nb\"", "c"}},
        {"no line end at the end", "a", true, {"a"}},
        {"empty text", "", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string_view> records{"stale"};
        EXPECT_EQ(split_csv_lines(records, c.text, c.drop_empty), c.records.size());
        EXPECT_EQ(records, c.records);
    }
}

// Serves file contents from memory, so that the readers are tested apart from file decoding; a
// file it does not hold gets kNoSuchFile, which the readers must pass on.
class CsvFileTest : public ::testing::Test {
protected:
    static constexpr std::string_view kNoSuchFile = "找不到文件“missing.csv”";

    // The reader returns an error text, empty on success, and leaves out alone when the file is
    // not held. It captures this, so it must not outlive the fixture.
    TextFileReader reader() {
        return [this](std::string& out, const std::filesystem::path& path) {
            const auto found = files_.find(path.string());
            if (found == files_.end()) return std::string(kNoSuchFile);
            out = found->second;
            return std::string();
        };
    }

    // Builds a direction whose detector gives the same answer whatever the pairs hold, and whose
    // question returns a fixed choice and counts itself. The chooser refers to the fixture through
    // this.
    BILINGUAL_DIRECTION direction(std::pair<LANGUAGE_ID, LANGUAGE_ID> detected, DIRECTION_CHOICE choice) {
        BILINGUAL_DIRECTION result;
        result.source_language = kSource;
        result.target_language = kTarget;
        result.detect_languages = [detected](const std::vector<TEXT_PAIR>&) { return detected; };
        result.choose_direction = [this, choice] {
            ++questions_;
            return choice;
        };
        return result;
    }

    static constexpr LANGUAGE_ID kSource = 0x0409;
    static constexpr LANGUAGE_ID kTarget = 0x0804;
    std::map<std::string, std::string> files_;
    int questions_ = 0;
};

// A one-sided record is kept only with the flag set, while the record "," with both sides empty is
// dropped either way. The second read goes into the same vector and must replace the first result.
TEST_F(CsvFileTest, OneSidedPairsFollowTheFlag) {
    files_["f.csv"] = "hello,你好\r\nonly source\r\n,only target\r\n,\r\n\"a, b\",\"c\"\r\n";
    // The choice is cancel, so a needless question would make the read fail as well as show up in
    // the count.
    const auto detected = direction({kSource, kTarget}, DIRECTION_CHOICE::cancel);
    std::vector<TEXT_PAIR> pairs;
    std::string error;
    ASSERT_TRUE(read_bilingual_text_file(pairs, "f.csv", reader(), detected, false, error));
    EXPECT_EQ(pairs, (std::vector<TEXT_PAIR>{{"hello", "你好"}, {"a, b", "c"}}));
    ASSERT_TRUE(read_bilingual_text_file(pairs, "f.csv", reader(), detected, true, error));
    EXPECT_EQ(pairs, (std::vector<TEXT_PAIR>{
                         {"hello", "你好"}, {"only source", ""}, {"", "only target"}, {"a, b", "c"}}));
    EXPECT_EQ(questions_, 0);
}

// Only the two project languages in either order settle the direction: as given the columns stay,
// reversed they swap. One unknown language, or the same one twice, leads to one question. The
// blanks around " one " are trimmed from the pairs.
TEST_F(CsvFileTest, DirectionIsDetectedSwappedOrAsked) {
    files_["f.csv"] = " one , 一 \n";
    struct Case {
        const char* name;
        std::pair<LANGUAGE_ID, LANGUAGE_ID> detected;
        DIRECTION_CHOICE choice;
        bool ok;
        std::vector<TEXT_PAIR> pairs;
        int questions;
    };
    const Case cases[] = {
        {"project order", {kSource, kTarget}, DIRECTION_CHOICE::cancel, true, {{"one", "一"}}, 0},
        {"swapped without asking", {kTarget, kSource}, DIRECTION_CHOICE::cancel, true, {{"一", "one"}}, 0},
        {"unknown, source first", {0, 0}, DIRECTION_CHOICE::source_first, true, {{"one", "一"}}, 1},
        {"unknown, target first", {kSource, 0}, DIRECTION_CHOICE::target_first, true, {{"一", "one"}}, 1},
        {"both the same language", {kSource, kSource}, DIRECTION_CHOICE::cancel, false, {{"one", "一"}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        questions_ = 0;
        std::vector<TEXT_PAIR> pairs;
        // Cancelling returns false with an empty error, which is how a caller tells it from a
        // failure that needs a message. The old text must therefore be cleared in every case.
        std::string error = "stale";
        EXPECT_EQ(read_bilingual_text_file(pairs, "f.csv", reader(), direction(c.detected, c.choice), false, error),
                  c.ok);
        EXPECT_EQ(error, "");
        EXPECT_EQ(pairs, c.pairs);
        EXPECT_EQ(questions_, c.questions);
    }
}

// The third column is the note and stays the note whichever way the first two are read. Here the
// first column is detected as the target, so "one" becomes the source. On cancel the units are
// emptied, whereas the pairs of the plain reader above stay filled.
TEST_F(CsvFileTest, UnitsWithNotesFollowTheDirection) {
    files_["n.csv"] = "一,one, note \n二,second\n";
    std::vector<IMPORT_UNIT> units;
    std::string error;
    ASSERT_TRUE(read_bilingual_csv_with_notes(units, "n.csv", reader(),
                                              direction({kTarget, kSource}, DIRECTION_CHOICE::cancel), false, error));
    EXPECT_EQ(units, (std::vector<IMPORT_UNIT>{{"note", "一", "one"}, {"", "二", "second"}}));

    EXPECT_FALSE(read_bilingual_csv_with_notes(units, "n.csv", reader(),
                                               direction({0, 0}, DIRECTION_CHOICE::cancel), false, error));
    EXPECT_TRUE(units.empty());
    EXPECT_EQ(error, "");
}

TEST_F(CsvFileTest, ErrorsOfTheBilingualReaders) {
    // Blank lines and a record with two empty sides hold nothing to import, even with one-sided
    // pairs allowed as below.
    files_["empty.csv"] = "\r\n,\r\n  \r\n";
    const auto any = direction({kSource, kTarget}, DIRECTION_CHOICE::source_first);
    std::vector<TEXT_PAIR> pairs;
    std::string error;
    EXPECT_FALSE(read_bilingual_text_file(pairs, "missing.csv", reader(), any, true, error));
    EXPECT_EQ(error, kNoSuchFile);
    EXPECT_FALSE(read_bilingual_text_file(pairs, "empty.csv", reader(), any, true, error));
    EXPECT_EQ(error, kNothingToImport);
    std::vector<IMPORT_UNIT> units;
    EXPECT_FALSE(read_bilingual_csv_with_notes(units, "empty.csv", reader(), any, true, error));
    EXPECT_EQ(error, kNothingToImport);
}

// Triples take their columns in fixed order as source, target and note, with no question about
// direction. The fourth column is ignored, and missing ones are empty. Blanks inside a record
// survive here, as in " b ", unlike in the bilingual readers.
TEST_F(CsvFileTest, RecordsAndTriples) {
    files_["r.csv"] = "a, b ,c,d\n\n\"x\ny\"\n";
    files_["blank.csv"] = "\n \n";
    std::vector<std::vector<std::string>> records;
    EXPECT_EQ(read_csv_records(records, "r.csv", reader()), "");
    EXPECT_EQ(records, (std::vector<std::vector<std::string>>{{"a", " b ", "c", "d"}, {"x\ny"}}));
    EXPECT_EQ(read_csv_records(records, "blank.csv", reader()), kNothingToImport);
    EXPECT_EQ(read_csv_records(records, "missing.csv", reader()), kNoSuchFile);

    std::vector<IMPORT_UNIT> units;
    EXPECT_EQ(read_csv_triples(units, "r.csv", reader()), "");
    EXPECT_EQ(units, (std::vector<IMPORT_UNIT>{{"c", " b ", "a"}, {"", "", "x\ny"}}));
    EXPECT_EQ(read_csv_triples(units, "blank.csv", reader()), kNothingToImport);
    EXPECT_EQ(read_csv_triples(units, "missing.csv", reader()), kNoSuchFile);
}

// With nothing to judge, the answer is false, and a default direction without callbacks is enough.
TEST(ConfirmBilingualDirection, NoPairsIsFalse) {
    std::vector<TEXT_PAIR> pairs;
    EXPECT_FALSE(confirm_bilingual_direction(BILINGUAL_DIRECTION{}, pairs));
}

// Without a detector of its own the shared language detection judges the columns; with no
// language profiles loaded it recognises nothing, so the user is asked.
TEST(ConfirmBilingualDirection, SharedDetectionWithoutProfilesAsks) {
    std::vector<TEXT_PAIR> pairs = {{"one", "一"}};
    int questions = 0;
    BILINGUAL_DIRECTION direction;
    direction.source_language = 0x0409;
    direction.target_language = 0x0804;
    direction.choose_direction = [&questions] {
        ++questions;
        // Choosing the target first makes the answer visible in the result, because the pair has
        // to come back swapped.
        return DIRECTION_CHOICE::target_first;
    };
    ASSERT_TRUE(confirm_bilingual_direction(direction, pairs));
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(pairs, (std::vector<TEXT_PAIR>{{"一", "one"}}));
}

}  // namespace
}  // namespace qelt

// The import and export commands of the project memory, driven through a recording stand-in for
// the window: which reader a file name picks, what each importer adds and reports, and the bytes
// the two exporters write.
#include "projectview/memory_transfer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <shared_mutex>
#include <thread>

#include "project/project_file.h"
#include "project/word_codes.h"
#include "project/tm_word_index.h"
#include "projectview/memory_transfer_task.h"
#include "search/memory_search.h"
#include "textcore/utf8.h"
#include "testing/gate.h"
#include "testing/reference_images.h"
#include "testing/temp_dir.h"
#include "testing/transfer_ui_recorder.h"
#include "textcore/utf8.h"

namespace qelt {
namespace {

using testing::error;
using testing::MESSAGE;
using testing::RecordingUi;
using testing::TempDir;

constexpr std::uint16_t kChinese = 1;
constexpr std::uint16_t kEnglish = 2;
constexpr std::uint16_t kJapanese = 4;

MESSAGE added(std::size_t count) {
    return {"新增了" + std::to_string(count) + "个记录到项目记忆库中。", "导入记忆库", MESSAGE_ICON::information};
}
const MESSAGE kNothingNew{"文件中没有新句子。", "导入记忆库", MESSAGE_ICON::information};

// The recorder with a TMX language question that picks the file's English and Chinese codes.
struct MemoryUi : RecordingUi {
    int tmx_questions = 0;

    MEMORY_TRANSFER_UI memory_ui() {
        MEMORY_TRANSFER_UI result;
        result.files = ui();
        result.choose_tmx_languages = [this](const std::vector<std::u16string>& codes, int& source, int& target) {
            ++tmx_questions;
            for (int i = 0; i < static_cast<int>(codes.size()); ++i) {
                if (codes[i].starts_with(u"EN")) source = i;
                if (codes[i].starts_with(u"ZH")) target = i;
            }
            return true;
        };
        return result;
    }
};

// The window's task runner as a test meets it: runs the task in place and logs, in order, the
// runs and every question and message of the recorder, marking those that came from inside a run.
struct TaskWindow {
    MemoryUi recorder;
    std::vector<std::string> log;
    bool interrupt = false;  // the user interrupts every run: it is asked to stop and reported so
    std::function<void()> after_run;  // called when a run has returned, before the runner does
    bool inside = false;
    using BAR = std::pair<std::uint64_t, std::uint64_t>;  // position and total
    std::vector<BAR> bar;                                 // after each run

    MEMORY_TRANSFER_UI memory_ui() {
        MEMORY_TRANSFER_UI ui = recorder.memory_ui();
        const auto note = [this](std::string what) { log.push_back(inside ? what + " (inside the task)" : what); };
        ui.files.show_message = [this, note, show = ui.files.show_message](std::string_view text, std::string_view caption,
                                                                          MESSAGE_ICON icon) {
            note(std::string(text));
            show(text, caption, icon);
        };
        ui.files.ask_separator = [note, ask = ui.files.ask_separator](std::string& separator, bool& last,
                                                                     SOURCE_POSITION& position) {
            note("separator");
            return ask(separator, last, position);
        };
        ui.files.choose_direction = [note, choose = ui.files.choose_direction] {
            note("direction");
            return choose();
        };
        ui.choose_tmx_languages = [note, choose = ui.choose_tmx_languages](const std::vector<std::u16string>& codes,
                                                                           int& source, int& target) {
            note("languages");
            return choose(codes, source, target);
        };
        ui.run_task = [this](std::string_view caption, const CTaskRunner::TASK& task) {
            log.push_back("run " + std::string(caption));
            CTaskProgress progress;
            if (interrupt) progress.request_stop();
            inside = true;
            task(progress);
            inside = false;
            bar.emplace_back(progress.position(), progress.total());
            if (after_run) after_run();
            return !interrupt;
        };
        return ui;
    }
};

// "source=target" of every record in record order.
std::vector<std::string> listing(const CDynamicTMDatabase& memory) {
    std::vector<std::string> lines;
    std::string source;
    std::string target;
    for (const CDynamicTMDatabase::CSentenceRecord& record : memory.records) {
        join_word_ids(memory.source_words, source, record.source);
        join_word_ids(memory.target_words, target, record.target);
        lines.push_back(source + "=" + target);
    }
    return lines;
}

// An English-to-Chinese project whose memory holds "pear" and "red apple".
std::unique_ptr<CProjectFile> project_with_two_pairs() {
    auto project = new_project_file(PROJECT_TRANSLATION, kEnglish, kChinese);
    project->memory.add_pairs({{"red apple", "红苹果"}, {"pear", "梨"}});
    return project;
}

// Exports the project's memory to the file the user chooses.
bool export_to(CProjectFile& project, const std::filesystem::path& path, MemoryUi& recorder) {
    recorder.chosen = path;
    return export_project_tm(project, recorder.memory_ui());
}

std::filesystem::path write_file(const std::filesystem::path& path, std::string_view bytes) {
    testing::write_file_bytes(path, bytes);
    return path;
}

TEST(MemoryTransfer, FileNamesPickTheirReaderAndWriterWhateverTheirCase) {
    struct Case {
        const char* name;
        MEMORY_IMPORTER importer;
        MEMORY_EXPORTER exporter;
    };
    const Case cases[] = {
        {"a.tmx", import_tm_from_tmx, nullptr},
        {"b.TMX", import_tm_from_tmx, nullptr},
        {"c.Qpm", import_tm_from_qpm, write_project_tm_file},
        {"d.qtm", import_tm_from_qtm, nullptr},
        {"e.CSV", import_tm_from_csv, nullptr},
        {"f.xlsx", import_tm_from_xlsx, nullptr},
        {"g.TxT", import_tm_from_txt, write_project_tm_text},
        {"h.tsv", nullptr, nullptr},
        {"no_extension", nullptr, nullptr},
        {"dotted.name.qpm", import_tm_from_qpm, write_project_tm_file},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(memory_importer_for(c.name), c.importer);
        EXPECT_EQ(memory_exporter_for(c.name), c.exporter);
    }
}

TEST(MemoryTransfer, TheSameTmxTwiceAddsItsPairsOnce) {
    const auto project = new_project_file(PROJECT_TRANSLATION, kEnglish, kChinese);
    MemoryUi recorder;
    recorder.chosen = testing::test_data_dir() / "project/tmx/road_memory.tmx";
    ASSERT_TRUE(import_project_tm(*project, recorder.memory_ui()));
    ASSERT_TRUE(import_project_tm(*project, recorder.memory_ui()));
    EXPECT_EQ(recorder.messages, (std::vector<MESSAGE>{added(3), kNothingNew}));
    EXPECT_EQ(recorder.max_busy, 1);
    EXPECT_EQ(recorder.busy, 0);
    EXPECT_TRUE(project->memory.modified);
    const std::vector<std::string> records = listing(project->memory);
    EXPECT_NE(std::find(records.begin(), records.end(), "Bottom right=右下"), records.end());
    ASSERT_EQ(recorder.questions.size(), 2u);
    EXPECT_EQ(recorder.questions[0].title, "导入记忆库");
    EXPECT_EQ(recorder.questions[0].default_extension, "TMX");
}

TEST(MemoryTransfer, ImportsOfEveryKindReportOrRefuse) {
    TempDir folder;
    struct Case {
        const char* name;
        std::filesystem::path path;
        bool confirm_separator;
        bool result;
        std::vector<MESSAGE> messages;
        std::vector<std::string> records;
    };
    const Case cases[] = {
        // Lines with an empty side are left out.
        {"csv", write_file(folder / "pairs.csv", "apple,苹果\n,梨\npear,\n\"a, b\",甲乙\n"), true, true, {added(2)},
         {"a, b=甲乙", "apple=苹果"}},
        {"txt", write_file(folder / "pairs.txt", "apple\t苹果\npear\t梨\n"), true, true, {added(2)},
         {"apple=苹果", "pear=梨"}},
        {"txt cancelled", write_file(folder / "cancel.txt", "apple\t苹果\n"), false, false,
         {error("没有可导入的内容。", "导入记忆库")}, {}},
        {"txt of blank lines", write_file(folder / "blank.txt", " \n\t\n"), true, false,
         {error("没有可导入的内容。", "导入记忆库")}, {}},
        {"txt missing", folder / "missing.txt", true, false,
         {error("找不到文件“" + (folder / "missing.txt").string() + "”", "导入记忆库")}, {}},
        {"csv missing", folder / "missing.csv", true, false,
         {error("找不到文件“" + (folder / "missing.csv").string() + "”", "导入文件")}, {}},
        // The readers' own messages come under their own caption.
        {"tmx without units", write_file(folder / "bad.tmx", "<html></html>"), true, false,
         {error("没有可导入的内容。", "导入文件")}, {}},
        {"unknown kind", write_file(folder / "pairs.tsv", "apple\t苹果\n"), true, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto project = new_project_file(PROJECT_TRANSLATION, kEnglish, kChinese);
        MemoryUi recorder;
        recorder.chosen = c.path;
        recorder.confirm_separator = c.confirm_separator;
        recorder.answered_separator = "\t";
        EXPECT_EQ(import_project_tm(*project, recorder.memory_ui()), c.result);
        EXPECT_EQ(recorder.messages, c.messages);
        EXPECT_EQ(listing(project->memory), c.records);
        EXPECT_EQ(project->memory.modified, !c.records.empty());
    }
}

// As the window's task, the reader asks nothing and shows nothing: a question it meets is asked on
// the window thread after the run, which runs again with the answer; the messages come at the end.
TEST(MemoryTransfer, TaskRunsAskTheirQuestionsBetweenRunsAndShowTheirMessagesAfter) {
    TempDir folder;
    struct Case {
        const char* name;
        std::uint16_t source;
        std::filesystem::path path;
        bool confirm_separator;
        bool result;
        std::vector<std::string> log;
        std::size_t records;
    };
    const std::string run = "run 导入记忆库";
    const Case cases[] = {
        {"tmx of other languages", kJapanese, testing::test_data_dir() / "project/tmx/road_memory.tmx", true, true,
         {run, "languages", run, "新增了3个记录到项目记忆库中。"}, 3},
        {"txt", kEnglish, write_file(folder / "pairs.txt", "apple\t苹果\n"), true, true,
         {run, "separator", run, "新增了1个记录到项目记忆库中。"}, 1},
        {"txt with the separator refused", kEnglish, write_file(folder / "refused.txt", "apple\t苹果\n"), false, false,
         {run, "separator", run, "没有可导入的内容。"}, 0},
        {"csv of unclear columns", kEnglish, write_file(folder / "pairs.csv", "apple,苹果\npear,梨\n"), true, true,
         {run, "direction", run, "新增了2个记录到项目记忆库中。"}, 2},
        {"qpm", kEnglish, folder / "memory.qpm", true, true, {run, "新增了2个记录到项目记忆库中。"}, 2},
    };
    {
        const auto project = project_with_two_pairs();
        TaskWindow window;
        window.recorder.chosen = folder / "memory.qpm";
        ASSERT_TRUE(export_project_tm(*project, window.memory_ui()));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto project = new_project_file(PROJECT_TRANSLATION, c.source, kChinese);
        TaskWindow window;
        window.recorder.chosen = c.path;
        window.recorder.confirm_separator = c.confirm_separator;
        window.recorder.answered_separator = "\t";
        // The project memory is left alone while a run fills its copy.
        window.after_run = [&] { EXPECT_TRUE(project->memory.records.empty()); };
        EXPECT_EQ(import_project_tm(*project, window.memory_ui()), c.result);
        EXPECT_EQ(window.log, c.log);
        EXPECT_EQ(project->memory.records.size(), c.records);
        // The bar ends full once the pairs are in the memory; when nothing is added it stays in the
        // reading half, where the read of the file may have moved it.
        const auto [position, total] = window.bar.back();
        if (c.result) {
            EXPECT_NE(total, 0u);
            EXPECT_EQ(position, total);
        } else {
            EXPECT_LE(2 * position, total);
        }
        EXPECT_EQ(window.recorder.busy, 0);
    }
}

// An interrupted task keeps nothing: an import adds no record, an export writes no file, and
// neither shows a message.
TEST(MemoryTransfer, InterruptedTasksChangeNothing) {
    TempDir folder;
    const auto project = project_with_two_pairs();
    project->memory.modified = false;
    const std::filesystem::path files[] = {write_file(folder / "pairs.csv", "plum,李\n"), folder / "out.qpm",
                                           folder / "out.txt"};
    for (const std::filesystem::path& path : files) {
        SCOPED_TRACE(path.filename().string());
        TaskWindow window;
        window.interrupt = true;
        window.recorder.chosen = path;
        const bool import = path.extension() == ".csv";
        EXPECT_FALSE(import ? import_project_tm(*project, window.memory_ui())
                            : export_project_tm(*project, window.memory_ui()));
        EXPECT_TRUE(window.recorder.messages.empty());
        EXPECT_EQ(std::filesystem::exists(path), import);
    }
    EXPECT_EQ(listing(project->memory), (std::vector<std::string>{"pear=梨", "red apple=红苹果"}));
    EXPECT_FALSE(project->memory.modified);
}

// The import's task runs on a thread of its own while a lookup reads the project memory under the
// shared lock: the task fills its copy and the swap takes the lock exclusively (the thread
// sanitizer build reports a race otherwise).
TEST(MemoryTransfer, ImportOnItsOwnThreadWhileALookupReads) {
    const auto project = project_with_two_pairs();
    MemoryUi recorder;
    recorder.chosen = testing::test_data_dir() / "project/tmx/road_memory.tmx";
    MEMORY_TRANSFER_UI ui = recorder.memory_ui();
    ui.run_task = [](std::string_view, const CTaskRunner::TASK& task) {
        CTaskRunner runner;
        if (!runner.start(task, nullptr)) return false;
        runner.join();
        return true;
    };
    std::atomic<bool> reading{true};
    std::atomic<bool> started{false};
    std::thread lookup([&] {
        std::size_t seen = 0;
        std::string text;
        while (reading) {
            const std::shared_lock shared(project->memories_mutex);
            started = true;
            const CDynamicTMDatabase& memory = project->memory;
            for (const auto& record : memory.records) {
                join_word_ids(memory.source_words, text, record.source);
                seen += text.size();
            }
        }
        EXPECT_GT(seen, 0u);
    });
    while (!started) std::this_thread::yield();
    EXPECT_TRUE(import_project_tm(*project, ui));
    reading = false;
    lookup.join();
    EXPECT_EQ(recorder.messages, (std::vector<MESSAGE>{added(3)}));
    EXPECT_EQ(project->memory.records.size(), 5u);
}

// A TMX file of 20,000 units (about 2 MB) in the two languages of the project.
std::filesystem::path write_large_tmx(const std::filesystem::path& path) {
    std::string tmx = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<tmx version=\"1.4\"><header srclang=\"EN-US\"/><body>\n";
    for (int i = 0; i < 20000; ++i) {
        const std::string n = std::to_string(i);
        tmx += "<tu><tuv xml:lang=\"EN-US\"><seg>sentence number " + n + "</seg></tuv>";
        tmx += "<tuv xml:lang=\"ZH-CN\"><seg>第" + n + "句</seg></tuv></tu>\n";
    }
    tmx += "</body></tmx>\n";
    return write_file(path, tmx);
}

// Held at a gate in the middle of the reading and in the middle of the adding, the import's task
// shows a position strictly inside that stage's half of the bar, and at the end a full bar.
TEST(MemoryTransfer, ImportTaskHeldMidwayShowsItsPositionOnTheBar) {
    TempDir folder;
    const std::filesystem::path path = write_large_tmx(folder / "large.tmx");
    struct Case {
        const char* name;
        MEMORY_TRANSFER_UI::STAGE_PROGRESS MEMORY_TRANSFER_UI::*stage;
        std::uint64_t lowest;   // in halves of the bar
        std::uint64_t highest;
    };
    const Case cases[] = {{"reading", &MEMORY_TRANSFER_UI::reading, 0, 1},
                          {"adding", &MEMORY_TRANSFER_UI::adding, 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto project = new_project_file(PROJECT_TRANSLATION, kEnglish, kChinese);
        MemoryUi recorder;
        const MEMORY_TRANSFER_UI window = recorder.memory_ui();
        CDeferredTransferUi deferred(window);
        CTaskProgress progress;
        MEMORY_TRANSFER_UI ui = deferred.task_ui(progress);
        testing::CGate arrived;
        testing::CGate release;
        std::atomic<bool> held = false;
        ui.*c.stage = [&, report = ui.*c.stage](std::uint64_t done, std::uint64_t total) {
            report(done, total);
            if (done == 0 || done >= total || held.exchange(true)) return;
            arrived.open();
            release.wait();
        };
        CDynamicTMDatabase memory;
        bool added = false;
        // A task that never reports midway lets the test go on, to fail below rather than hang.
        std::thread task([&] {
            added = import_tm_from_tmx(*project, memory, ui, path);
            arrived.open();
        });
        arrived.wait();
        const std::uint64_t position = progress.position();
        const std::uint64_t total = progress.total();
        release.open();
        task.join();
        EXPECT_GT(position * 2, c.lowest * total);
        EXPECT_LT(position * 2, c.highest * total);
        EXPECT_TRUE(added);
        EXPECT_EQ(memory.records.size(), 20000u);
        EXPECT_EQ(progress.position(), progress.total());
    }
}

// The memory search over a memory large enough for its word index finds what imports added: a
// few pairs after the records the index was built over, many in the index built after the import.
TEST(MemoryTransfer, TheMemorySearchFindsWhatImportsAddedToALargeMemory) {
    const auto project = new_project_file(PROJECT_TRANSLATION, kEnglish, kChinese);
    std::vector<std::string> sources;
    for (int i = 0; i < 6000; ++i) sources.push_back("stored line " + std::to_string(i));
    std::vector<CDynamicTMDatabase::TEXT_PAIR> pairs;
    for (const std::string& source : sources) pairs.emplace_back(source, "存储的句子");
    project->memory.add_pairs(std::move(pairs));
    ASSERT_NE(project->memory.current_word_index(), nullptr);
    const auto first_source = [&project](std::u16string_view words) {
        CTMSearch search(*project);
        search.run_search(words, u"", false);
        return search.hits().empty() ? std::string() : wide_to_utf8(search.hits().front().source);
    };

    MemoryUi recorder;
    recorder.chosen = testing::test_data_dir() / "project/tmx/road_memory.tmx";
    ASSERT_TRUE(import_project_tm(*project, recorder.memory_ui()));
    EXPECT_EQ(first_source(u"Bottom right"), "Bottom right");

    TempDir folder;
    recorder.chosen = write_large_tmx(folder / "large.tmx");
    ASSERT_TRUE(import_project_tm(*project, recorder.memory_ui()));
    project->wait_for_memory_search_index();
    EXPECT_EQ(project->memory.current_word_index()->record_count(), project->memory.records.size());
    EXPECT_EQ(first_source(u"number 19999"), "sentence number 19999");
    EXPECT_EQ(first_source(u"stored 5999"), "stored line 5999");
}

// Every kind of memory file tells the task how far its reading got, the last report at the end of
// what it reads, and still adds what it held.
TEST(MemoryTransfer, EveryKindOfFileTellsHowFarItsReadingGot) {
    std::string utf16_tmx = "\xFF\xFE";
    for (const char16_t unit : utf8_view_to_wide("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n"
                                                 "<tmx version=\"1.4\"><body><tu><tuv xml:lang=\"EN-US\"><seg>apple"
                                                 "</seg></tuv><tuv xml:lang=\"ZH-CN\"><seg>苹果</seg></tuv></tu>"
                                                 "</body></tmx>\n")) {
        utf16_tmx += static_cast<char>(unit & 0xFF);
        utf16_tmx += static_cast<char>(unit >> 8);
    }
    struct Case {
        const char* name;
        std::string bytes;
        MEMORY_IMPORTER importer;
    };
    const Case cases[] = {
        {"utf16.tmx", utf16_tmx, import_tm_from_tmx},
        {"memory.qpm", testing::memory_file(kEnglish, kChinese), import_tm_from_qpm},
        {"pairs.csv", "apple,苹果\npear,梨\n", import_tm_from_csv},
        {"pairs.txt", "apple\t苹果\npear\t梨\n", import_tm_from_txt},
        {"pairs.xlsx", testing::read_file_bytes(testing::test_data_dir() / "office/excel/bilingual-openpyxl.xlsx"),
         import_tm_from_xlsx},
    };
    TempDir folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto project = new_project_file(PROJECT_TRANSLATION, kEnglish, kChinese);
        MemoryUi recorder;
        MEMORY_TRANSFER_UI ui = recorder.memory_ui();
        std::vector<std::pair<std::uint64_t, std::uint64_t>> reports;
        ui.reading = [&reports](std::uint64_t done, std::uint64_t total) { reports.emplace_back(done, total); };
        CDynamicTMDatabase memory;
        EXPECT_TRUE(c.importer(*project, memory, ui, write_file(folder / c.name, c.bytes)));
        EXPECT_FALSE(memory.records.empty());
        ASSERT_FALSE(reports.empty());
        EXPECT_GT(reports.back().first, 0u);
        EXPECT_LE(reports.back().first, reports.back().second);
    }
}

// The lines of a .csv or .txt memory are split into pairs after the copy of the file. Held at a
// step among them, the bar stands in the second half of the reading; stopped there, nothing is
// handed over and the read tells it was interrupted; let through, every pair comes.
TEST(MemoryTransfer, CsvAndTxtLinesHeldWhileSplitStopOrGiveEveryPair) {
    constexpr int kLines = 20000;
    std::string csv;
    std::string txt;
    for (int i = 0; i < kLines; ++i) {
        const std::string number = std::to_string(i);
        csv += "source " + number + ",译文 " + number + "\n";
        txt += "source " + number + "\t译文 " + number + "\n";
    }
    struct Case {
        const char* name;
        std::string bytes;
        MEMORY_IMPORTER importer;
        const char* caption;  // of the message of a stopped read
    };
    const Case cases[] = {{"pairs.csv", csv, import_tm_from_csv, "导入文件"},
                          {"pairs.txt", txt, import_tm_from_txt, "导入记忆库"}};
    TempDir folder;
    for (const Case& c : cases) {
        const std::filesystem::path path = write_file(folder / c.name, c.bytes);
        for (const bool stop : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (stop ? " stopped" : " let through"));
            const auto project = new_project_file(PROJECT_TRANSLATION, kEnglish, kChinese);
            MemoryUi recorder;
            MEMORY_TRANSFER_UI ui = recorder.memory_ui();
            CTaskProgress bar;
            testing::CGate arrived;
            testing::CGate release;
            std::atomic<bool> held = false;
            ui.reading = [&](std::uint64_t done, std::uint64_t total) {
                bar.set_total(total);
                bar.set_position(done);
                if (2 * done <= total || done >= total || held.exchange(true)) return;
                arrived.open();
                release.wait();
            };
            ui.stop_requested = [&bar] { return bar.stop_requested(); };
            CDynamicTMDatabase memory;
            bool added = !stop;
            // A read that never steps among its lines lets the test go on, to fail below.
            std::thread task([&] {
                added = c.importer(*project, memory, ui, path);
                arrived.open();
            });
            arrived.wait();
            const std::uint64_t position = bar.position();
            const std::uint64_t total = bar.total();
            if (stop) bar.request_stop();
            release.open();
            task.join();
            EXPECT_GT(2 * position, total);
            EXPECT_LT(position, total);
            if (stop) {
                EXPECT_FALSE(added);
                EXPECT_TRUE(memory.records.empty());
                EXPECT_EQ(recorder.messages, std::vector<MESSAGE>{error("已中断读取文件。", c.caption)});
                EXPECT_LT(bar.position(), bar.total());
            } else {
                EXPECT_TRUE(added);
                EXPECT_EQ(memory.records.size(), static_cast<std::size_t>(kLines));
                EXPECT_EQ(bar.position(), bar.total());
            }
        }
    }
}

TEST(MemoryTransfer, CancelledDialogsDoNothing) {
    const auto project = new_project_file(PROJECT_TRANSLATION, kEnglish, kChinese);
    project->memory.add_pairs({{"apple", "苹果"}});
    MemoryUi recorder;
    EXPECT_FALSE(import_project_tm(*project, recorder.memory_ui()));
    EXPECT_FALSE(export_project_tm(*project, recorder.memory_ui()));
    EXPECT_TRUE(recorder.messages.empty());
    EXPECT_EQ(recorder.questions.size(), 2u);
}

TEST(MemoryTransfer, TextExportIsOneTabSeparatedLinePerRecord) {
    TempDir folder;
    const auto project = project_with_two_pairs();
    MemoryUi recorder;
    ASSERT_TRUE(export_to(*project, folder / "memory.TXT", recorder));
    EXPECT_EQ(testing::read_file_bytes(folder / "memory.TXT"),
              "\xEF\xBB\xBF" "pear\t梨\r\nred apple\t红苹果\r\n");
    ASSERT_EQ(recorder.questions.size(), 1u);
    EXPECT_EQ(recorder.questions[0].title, "导出记忆库");
    EXPECT_EQ(recorder.questions[0].default_extension, "qpm");
    EXPECT_TRUE(recorder.messages.empty());
}

TEST(MemoryTransfer, ExportedMemoryComesBackForTheSameOrTheReverseDirectionOnly) {
    TempDir folder;
    const auto project = project_with_two_pairs();
    MemoryUi recorder;
    ASSERT_TRUE(export_to(*project, folder / "memory.qpm", recorder));

    struct Case {
        const char* name;
        std::uint16_t source;
        std::uint16_t target;
        std::vector<MESSAGE> messages;
        std::vector<std::string> records;
    };
    const Case cases[] = {
        {"same direction", kEnglish, kChinese, {added(2)}, {"pear=梨", "red apple=红苹果"}},
        {"reverse direction", kChinese, kEnglish, {added(2)}, {"梨=pear", "红苹果=red apple"}},
        {"other languages", kJapanese, kEnglish, {error("不匹配的语言方向。", "导入文件")}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto other = new_project_file(PROJECT_TRANSLATION, c.source, c.target);
        MemoryUi importer;
        importer.chosen = folder / "memory.qpm";
        EXPECT_EQ(import_project_tm(*other, importer.memory_ui()), c.records.size() != 0);
        EXPECT_EQ(importer.messages, c.messages);
        std::vector<std::string> records = listing(other->memory);
        std::sort(records.begin(), records.end());
        EXPECT_EQ(records, c.records);
    }
}

// A failed write shows its message and leaves an older file as it was, with no half-written one.
TEST(MemoryTransfer, FailedWritesKeepWhatWasThere) {
    TempDir folder;
    const auto project = new_project_file(PROJECT_TRANSLATION, kEnglish, kChinese);
    project->memory.add_pairs({{"pear", "梨"}});
    for (const char* name : {"memory.qpm", "memory.txt"}) {
        SCOPED_TRACE(name);
        MemoryUi recorder;
        EXPECT_FALSE(export_to(*project, folder / "no such folder" / name, recorder));
        EXPECT_EQ(recorder.messages, (std::vector<MESSAGE>{error("保存记忆库文件出错。", "导出记忆库")}));
        EXPECT_FALSE(std::filesystem::exists(folder / "no such folder"));
    }
}

TEST(MemoryTransfer, ClearEmptiesRecordsAndVocabulariesButKeepsTheLanguages) {
    const auto project = new_project_file(PROJECT_TRANSLATION, kEnglish, kChinese);
    project->memory.source_language = kEnglish;
    project->memory.add_pairs({{"pear", "梨"}});
    project->memory.clear();
    EXPECT_TRUE(project->memory.records.empty());
    EXPECT_EQ(project->memory.source_words.size(), CDynamicVocabulyTable().size());
    EXPECT_EQ(project->memory.target_words.size(), CDynamicVocabulyTable().size());
    EXPECT_EQ(project->memory.add_pairs({{"pear", "梨"}}), 1u);
    EXPECT_EQ(listing(project->memory), (std::vector<std::string>{"pear=梨"}));
    EXPECT_EQ(project->memory.source_language, kEnglish);
}

}  // namespace
}  // namespace qelt

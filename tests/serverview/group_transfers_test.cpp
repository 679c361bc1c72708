// Download and upload of a group's terms and memory records from the group window, against the
// stand-in group server that keeps what it is sent and checks each member's role.
#include "serverview/group_transfers.h"

#include "group_window_test.h"
#include "server/group_transfer.h"
#include "server/group_upload_images.h"

#include "testing/controls.h"
#include "testing/dialog_script.h"
#include "testing/libreoffice.h"
#include "testing/progress_window.h"
#include "testing/temp_dir.h"
#include "testing/ui.h"
#include "testing/window_steps.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/radiobut.h>

#include <algorithm>
#include <fstream>

namespace qelt::serverview {
namespace {

using server::TERM_TRANSFER_RECORD;
using server::TM_TRANSFER_RECORD;
using qelt::testing::CPeerProcess;

// Both ids must agree with the --member switches and with the names that member_names gives, as
// the CSV files carry names and the records carry ids.
constexpr std::uint32_t transfers_alice = 42;
constexpr std::uint32_t transfers_bob = 7;

// A server that keeps what it is sent, with alice in the role and the administrator bob.
std::unique_ptr<CPeerProcess> transfers_start_store(int alice_role, std::vector<std::string> more = {}) {
    std::vector<std::string> switches{"--member", "alice:42:" + std::to_string(alice_role), "--member", "bob:7:1",
                                      "--store",  "--group", "9:组"};
    // The additional switches come last and are used for a reply delay or for scripted answers.
    switches.insert(switches.end(), more.begin(), more.end());
    return server::start_group_peer(std::move(switches), false);
}

// Translates ids to names for csv_of. An id that belongs to neither member has no name.
server::MEMBER_NAME member_names() {
    return [](std::uint32_t user) -> std::optional<std::string> {
        if (user == transfers_alice) return "alice";
        if (user == transfers_bob) return "bob";
        return std::nullopt;
    };
}

// Terms of both members in both states, some with a comma, a quote or a line break.
std::vector<TERM_TRANSFER_RECORD> transfers_seeded_terms(std::size_t count) {
    std::vector<TERM_TRANSFER_RECORD> terms;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        // The periods 3, 2, 5, 7 and 4 overlap, so few terms cover many mixtures. Term 0 has
        // everything: confirmed, alice's, "term 0, red", a target with CR LF in it and a quoted
        // note. Six terms in a row already contain each member in each state.
        const auto flags = static_cast<std::uint16_t>(i % 3 == 0 ? server::term_transfer_confirmed : 0);
        terms.push_back({flags, i % 2 == 0 ? transfers_alice : transfers_bob, "term " + n + (i % 5 == 0 ? ", red" : ""),
                         i % 7 == 0 ? "译\r\n" + n : "译" + n, i % 4 == 0 ? "say \"" + n + "\"" : ""});
    }
    return terms;
}

std::vector<TM_TRANSFER_RECORD> seeded_records(std::size_t count) {
    std::vector<TM_TRANSFER_RECORD> records(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Member id and confirmed bit share the field: record 0 is alice's and confirmed, record 1
        // bob's and unconfirmed. The line breaks in these targets are plain LF, unlike the CR LF
        // in the terms.
        records[i].flags =
            (i % 2 == 0 ? transfers_alice : transfers_bob) | (i % 3 == 0 ? server::memory_transfer_confirmed : 0);
        records[i].source = "Sentence " + std::to_string(i) + ".";
        records[i].target = i % 4 == 0 ? "第一行\n第二行" : "句子" + std::to_string(i) + "。";
        records[i].note = i % 5 == 0 ? "a,b" : "";
    }
    return records;
}

// The records argument is not read. Its type selects the overload, which lets transfers_seed be
// one template for both kinds.
server::CHUNK_WAIT send_chunk(server::CProjectGroupClient& client, const std::vector<TERM_TRANSFER_RECORD>&,
                              std::string_view chunk) {
    return client.upload_term_later(chunk);
}
server::CHUNK_WAIT send_chunk(server::CProjectGroupClient& client, const std::vector<TM_TRANSFER_RECORD>&,
                              std::string_view chunk) {
    return client.upload_tm_record_later(chunk);
}

// Puts the records on the server through the client, as another member's upload would.
template <typename Record>
void transfers_seed(server::CProjectGroupClient& client, const std::vector<Record>& records) {
    CTaskProgress progress;
    ASSERT_EQ(server::upload_records(
                  records, [&](std::string_view chunk) { return send_chunk(client, records, chunk); }, progress),
              "");
}

// Everything the server holds, in its order.
std::vector<TERM_TRANSFER_RECORD> all_terms(server::CProjectGroupClient& client) {
    std::vector<TERM_TRANSFER_RECORD> all, block;
    // The index counts blocks, and an empty block marks the end.
    for (std::uint32_t index = 0;; ++index) {
        EXPECT_EQ(client.download_term(block, 0, 0, index, server::term_download_block), "");
        if (block.empty()) return all;
        all.insert(all.end(), block.begin(), block.end());
    }
}

std::vector<TM_TRANSFER_RECORD> all_records(server::CProjectGroupClient& client) {
    std::vector<TM_TRANSFER_RECORD> all, block;
    // The loop does not advance the position; the download call moves it past what it delivered.
    // This differs from the terms, where the caller counts blocks.
    for (std::uint32_t position = 0;;) {
        EXPECT_EQ(client.download_tm_records(block, 0, 0, position, server::memory_download_block), "");
        if (block.empty()) return all;
        all.insert(all.end(), block.begin(), block.end());
    }
}

template <typename Record>
std::string csv_of(const std::vector<Record>& records) {
    // The byte-order mark stands once at the start, before the lines of all records. A download
    // written in several blocks must come out the same, so a mark repeated for each block would
    // show as a difference.
    std::string text(server::csv_byte_order_mark);
    server::append_csv_lines(text, records, member_names());
    return text;
}

void write_bytes(const std::filesystem::path& file, std::string_view bytes) {
    // Binary mode keeps CR LF and LF as they are given. The stream is a temporary, so the file is
    // written and closed when the statement ends.
    std::ofstream(file, std::ios::binary) << bytes;
}

class GroupTransfersTest : public GroupWindowTest {
protected:
    // The account's client on the peer, attached, with both members' names known.
    server::MEMBER_CLIENT& member(const CPeerProcess& peer, const char* account = "alice",
                                  server::GROUP_SERVER_TIMING timing = server::short_group_timing()) {
        server::MEMBER_CLIENT& client = connect(peer, account, timing);
        // Both names are needed on the client: the download writes creators by name, and an upload
        // finds the id for a name in the file.
        client.client->fetch_user_infos({transfers_alice, transfers_bob});
        return client;
    }
    server::UPLOAD_CONTEXT context(server::CProjectGroupClient& client, bool can_confirm) {
        // The first two values are the source and target language. Files made with 2 and 1 are
        // therefore of the reversed pair. The lookup keeps a reference to the client, which must
        // outlive the context.
        return {1, 2, transfers_alice, can_confirm,
                [&client](std::string_view name) { return client.find_user_id(name); }};
    }
    // Starts the download and lets it run until its count came back and what that opened closed.
    void download(CGroupTransfers& transfers, std::uint32_t member_filter, std::uint8_t state_filter) {
        // The answers for the file dialog and for messages must be in the script before this call,
        // since they are used while the events are pumped below.
        ASSERT_TRUE(transfers.download(member_filter, state_filter));
        EXPECT_FALSE(transfers.download(member_filter, state_filter)) << "a second count while one runs";
        ASSERT_TRUE(qelt::testing::pump_until([&] { return !transfers.busy(); }));
        qelt::testing::pump_events();
    }

    qelt::testing::TempDir dir_;
};

TEST_F(GroupTransfersTest, TheDownloadFetchesBlocksUntilAnEmptyOneAndWritesThemByteForByte) {
    struct Case {
        server::UPLOAD_KIND kind;
        std::size_t count;
        const char* verb;
        std::size_t requests;  // the blocks with records and the empty one
    };
    // The 250 terms come in blocks of 100, 100 and 50, and the fourth request brings the empty
    // one. A short block does not end the download. The 45 memory records likewise take three
    // blocks and an empty one. A new server for each case starts the request count at zero.
    for (const Case& c : {Case{server::UPLOAD_KIND::terms, 250, "download_term", 4},
                          Case{server::UPLOAD_KIND::memory, 45, "download_tm_records", 4}}) {
        SCOPED_TRACE(c.verb);
        const auto peer = transfers_start_store(3);
        server::MEMBER_CLIENT& administrator = member(*peer, "bob");
        server::MEMBER_CLIENT& reviewer = member(*peer);
        const bool terms = c.kind == server::UPLOAD_KIND::terms;
        if (terms)
            transfers_seed(*administrator.client, transfers_seeded_terms(c.count));
        else
            transfers_seed(*administrator.client, seeded_records(c.count));
        CGroupTransfers transfers(*window_, *reviewer.client, c.kind);
        const auto file = dir_ / "download.csv";
        script_.answer(wxID_OK, file);
        download(transfers, 0, 0);
        // The whole file is compared as bytes, so order, quoting, line ends and the seams between
        // blocks are all covered.
        EXPECT_EQ(qelt::testing::read_file_bytes(file),
                  terms ? csv_of(transfers_seeded_terms(c.count)) : csv_of(seeded_records(c.count)));
        EXPECT_EQ(server::received_requests(*peer, c.verb), c.requests);
        EXPECT_TRUE(script_.all_answered());
    }
}

TEST_F(GroupTransfersTest, FailuresShowWithTheCommandsCaptionAndKeepWhatWasWritten) {
    // The second block of terms is answered with nothing the client can read.
    const std::string second_block = "download_term\n" + server::pair_bytes + server::block_fields(1, 100, 0, 0);
    const auto peer = transfers_start_store(3, server::script(second_block, "x"));
    server::MEMBER_CLIENT& reviewer = member(*peer);
    transfers_seed(*reviewer.client, transfers_seeded_terms(150));
    CGroupTransfers transfers(*window_, *reviewer.client, server::UPLOAD_KIND::terms);
    const auto file = dir_ / "terms.csv";
    script_.answer(wxID_OK, file);
    // The second answer is for the error message that follows the file dialog.
    script_.answer(wxID_OK);
    download(transfers, 0, 0);
    // Of 150 terms the first 100 were written before the failure, and the file must still hold
    // them.
    std::vector<TERM_TRANSFER_RECORD> first_block = transfers_seeded_terms(100);
    EXPECT_EQ(qelt::testing::read_file_bytes(file), csv_of(first_block));

    // Nothing that the filters select: no file is asked for.
    script_.answer(wxID_OK);
    // No member has the id 99, so the count comes back as zero and the message is the single
    // dialog. That is why one answer is queued here and not a file.
    download(transfers, 99, 0);
    // The memory is empty too.
    CGroupTransfers memory(*window_, *reviewer.client, server::UPLOAD_KIND::memory);
    script_.answer(wxID_OK);
    download(memory, 0, 0);
    EXPECT_EQ(script_.asked, (std::vector<std::string>{"下载术语|", "下载术语|无法下载术语。", "下载术语|没有可下载的术语。",
                                                       "下载记忆库|没有可下载的记忆库。"}));
}

TEST_F(GroupTransfersTest, ADownloadStoppedDuringTheFirstBlockKeepsThatBlock) {
    // Every reply waits, so the stop comes while the first block is on its way.
    const auto peer = transfers_start_store(3, {"--delay-ms", "1000"});
    server::GROUP_SERVER_TIMING patient = server::short_group_timing();
    // The short timing has to give way to replies that take 1000 ms, or the requests would fail
    // before the stop can be tried.
    patient.request_limit = std::chrono::milliseconds(5000);
    patient.request_wait = std::chrono::milliseconds(5000);
    server::MEMBER_CLIENT& reviewer = member(*peer, "alice", patient);
    transfers_seed(*reviewer.client, transfers_seeded_terms(150));
    CGroupTransfers transfers(*window_, *reviewer.client, server::UPLOAD_KIND::terms);
    const auto file = dir_ / "terms.csv";
    script_.answer(wxID_OK, file);
    // The progress window runs a loop of its own inside the count's answer; the stop acts in it.
    bool stopped = false;
    // The download call does not return to the test while the progress window is open, so the stop
    // is set up beforehand and fires when that window is seen.
    qelt::testing::CWhen when;
    when.then([] { return qelt::testing::shown_progress_dialog() != nullptr; },
              [&] {
                  stopped = true;
                  // Cancelling asks for confirmation straight away, so the Yes must be queued
                  // before the cancel.
                  script_.answer(wxID_YES);
                  qelt::testing::cancel_shown_progress();
              });
    download(transfers, 0, 0);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(qelt::testing::read_file_bytes(file), csv_of(transfers_seeded_terms(100)));
    // The block on its way is finished and written, and no second one is requested: 100 of the 150
    // terms are in the file.
    EXPECT_EQ(server::received_requests(*peer, "download_term"), 1u);
}

// A file the download wrote goes up again whole: a reviewer's keeps its states and members, a
// translator's goes up unconfirmed and as the translator's own.
TEST_F(GroupTransfersTest, ADownloadedFileUploadsAgainAsTheRoleAllows) {
    struct Case {
        int role;
        bool keeps;
    };
    for (const Case& c : {Case{3, true}, Case{4, false}}) {
        SCOPED_TRACE(c.role);
        // Each role gets an empty store, so what is read back at the end comes from this pass
        // alone.
        const auto peer = transfers_start_store(c.role);
        server::MEMBER_CLIENT& uploader = member(*peer);
        server::MEMBER_CLIENT& administrator = member(*peer, "bob");
        const auto terms_file = dir_ / "terms.csv";
        const auto records_file = dir_ / "records.csv";
        write_bytes(terms_file, csv_of(transfers_seeded_terms(30)));
        write_bytes(records_file, csv_of(seeded_records(30)));

        int reloads = 0;
        const auto reload = [&] { ++reloads; };
        CGroupTransfers terms(*window_, *uploader.client, server::UPLOAD_KIND::terms);
        script_.answer(wxID_OK, terms_file);
        // Roles up to 3 may upload confirmed entries. The upload is over when the call returns, so
        // the reload count and the store are checked without pumping events.
        terms.upload(context(*uploader.client, c.role <= 3), reload);
        CGroupTransfers memory(*window_, *uploader.client, server::UPLOAD_KIND::memory);
        script_.answer(wxID_OK, records_file);
        memory.upload(context(*uploader.client, c.role <= 3), reload);
        EXPECT_EQ(reloads, 2);

        std::vector<TERM_TRANSFER_RECORD> expected_terms = transfers_seeded_terms(30);
        std::vector<TM_TRANSFER_RECORD> expected_records = seeded_records(30);
        // For a translator the expected records lose their state and get alice as creator. Terms
        // need both fields changed; for memory records assigning the bare id does both, as it also
        // drops the confirmed bit.
        if (!c.keeps) {
            for (auto& term : expected_terms) term.flags = 0, term.creator = transfers_alice;
            for (auto& record : expected_records) record.flags = transfers_alice;
        }
        EXPECT_EQ(all_terms(*administrator.client), expected_terms);
        EXPECT_EQ(all_records(*administrator.client), expected_records);
        EXPECT_TRUE(script_.asked.empty() || script_.asked == std::vector<std::string>({"上传术语|", "上传记忆库|"}));
        // The fixture's script lives through both passes, so the captions of this one must not be
        // left for the next.
        script_.asked.clear();
    }
}

// A downloaded file opened in LibreOffice Calc and saved again, as Calc writes CSV (no byte-order
// mark, every text cell quoted, LF line ends), goes up as the records it holds: commas, doubled
// quotes and line breaks inside cells come through. Calc keeps a line break in a cell as LF.
TEST_F(GroupTransfersTest, ACsvSavedByLibreOfficeCalcUploadsAsTheSameRecords) {
    std::vector<TERM_TRANSFER_RECORD> terms = transfers_seeded_terms(30);
    // Takes out the CR alone, so "译\r\n7" becomes "译\n7". It is done before the file is written,
    // so the list serves as both the input for Calc and the expected result.
    for (TERM_TRANSFER_RECORD& term : terms)
        if (const auto at = term.target.find("\r\n"); at != std::string::npos) term.target.erase(at, 1);
    const std::vector<TM_TRANSFER_RECORD> records = seeded_records(30);
    const auto terms_file = dir_ / "terms.csv";
    const auto records_file = dir_ / "records.csv";
    write_bytes(terms_file, csv_of(terms));
    write_bytes(records_file, csv_of(records));
    const auto saved_terms = qelt::testing::csv_saved_by_libreoffice(dir_, terms_file, 6);
    const auto saved_records = qelt::testing::csv_saved_by_libreoffice(dir_, records_file, 6);
    // If the saved file were equal to the one given to Calc, the test would only repeat the upload
    // of our own format.
    ASSERT_NE(qelt::testing::read_file_bytes(saved_terms), qelt::testing::read_file_bytes(terms_file));

    const auto peer = transfers_start_store(3);
    server::MEMBER_CLIENT& reviewer = member(*peer);
    CGroupTransfers term_transfers(*window_, *reviewer.client, server::UPLOAD_KIND::terms);
    script_.answer(wxID_OK, saved_terms);
    term_transfers.upload(context(*reviewer.client, true), {});
    CGroupTransfers memory_transfers(*window_, *reviewer.client, server::UPLOAD_KIND::memory);
    script_.answer(wxID_OK, saved_records);
    memory_transfers.upload(context(*reviewer.client, true), {});
    EXPECT_EQ(all_terms(*reviewer.client), terms);
    EXPECT_EQ(all_records(*reviewer.client), records);
    EXPECT_TRUE(script_.all_answered());
}

TEST_F(GroupTransfersTest, AMemoryFileOfTheReversedPairGoesUpSwappedAndConfirmedWhenChosen) {
    const auto peer = transfers_start_store(2);
    server::MEMBER_CLIENT& leader = member(*peer);
    const auto file = dir_ / "memory.qpm";
    // Language 2 comes first in the file while the context has 1 as its source, so "你好" must
    // arrive as the target and "Hello" as the source.
    write_bytes(file, server::memory_image(2, 1, {{"你好", "Hello", ""}, {"再见", "Bye", "注"}}));
    CGroupTransfers memory(*window_, *leader.client, server::UPLOAD_KIND::memory);
    script_.answer(wxID_OK, file);
    // The first dialog chose the file; this second one asks for the state. Its controls are used
    // from a queued call, inside its modal loop. The unconfirmed choice must be the preset one,
    // and the test changes it to see that the choice counts.
    script_.then([](wxDialog& dialog) {
        dialog.CallAfter([&dialog] {
            EXPECT_TRUE(qelt::testing::find_control<wxRadioButton>(dialog, ID_UPLOAD_UNCONFIRMED)->GetValue());
            qelt::testing::save_screenshot(dialog, "group_upload_settings");
            qelt::testing::click_radio(dialog, ID_UPLOAD_CONFIRMED);
            qelt::testing::click_button(dialog, wxID_OK);
        });
        return wxID_NONE;
    });
    bool reloaded = false;
    memory.upload(context(*leader.client, true), [&] { reloaded = true; });
    EXPECT_TRUE(reloaded);
    std::vector<TM_TRANSFER_RECORD> expected(2);
    // The records are swapped, confirmed as chosen, and belong to the uploader, since this file
    // names no creators.
    expected[0] = {server::memory_transfer_confirmed | transfers_alice, "Hello", "你好", ""};
    expected[1] = {server::memory_transfer_confirmed | transfers_alice, "Bye", "再见", "注"};
    EXPECT_EQ(all_records(*leader.client), expected);

    // Cancelling the question uploads nothing.
    script_.answer(wxID_OK, file);
    script_.answer(wxID_CANCEL);
    // Reset because the first upload set it. The store must still hold the two records of that
    // upload.
    reloaded = false;
    memory.upload(context(*leader.client, true), [&] { reloaded = true; });
    EXPECT_FALSE(reloaded);
    EXPECT_EQ(all_records(*leader.client).size(), 2u);
}

TEST_F(GroupTransfersTest, RefusedFilesAndChunksShowTheirMessageAndNothingReloads) {
    // The window took alice for a reviewer, but the server knows her as a translator now.
    const auto peer = transfers_start_store(4);
    server::MEMBER_CLIENT& translator = member(*peer);
    const auto reversed = dir_ / "terms.qpd";
    // A reversed dictionary is refused, whereas a reversed memory file is turned round.
    write_bytes(reversed, server::dictionary_image(2, 1, {{"apple", true}}));
    const auto confirmed = dir_ / "confirmed.csv";
    // The context claims that alice may confirm, so this entry is sent as confirmed and it is the
    // server that refuses the chunk. The other cases fail before anything is sent.
    write_bytes(confirmed, "apple,苹果,,0,1,alice\r\n");
    const auto nothing = dir_ / "empty.csv";
    // A line with a single field has no target and gives no entry, so the file is readable but has
    // nothing to upload.
    write_bytes(nothing, "only one field\r\n");
    struct Case {
        std::filesystem::path file;
        const char* shown;
    };
    const Case cases[] = {
        {reversed, "上传术语|词典的语言方向不匹配。"},
        {confirmed, "上传术语|上传术语出错。"},
        {nothing, "上传术语|词典中没有可以上传的术语。"},
        {dir_ / "missing.qpd", "上传术语|打开词典文件出错。"},
    };
    CGroupTransfers terms(*window_, *translator.client, server::UPLOAD_KIND::terms);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        script_.asked.clear();
        script_.answer(wxID_OK, c.file);
        // The first answer picks the file, the second closes the message.
        script_.answer(wxID_OK);
        bool reloaded = false;
        terms.upload(context(*translator.client, true), [&] { reloaded = true; });
        EXPECT_FALSE(reloaded);
        EXPECT_EQ(script_.asked, (std::vector<std::string>{"上传术语|", c.shown}));
    }
    // Read from the server after all four cases: none of them left a partial upload behind.
    EXPECT_TRUE(all_terms(*translator.client).empty());
}

}  // namespace
}  // namespace qelt::serverview

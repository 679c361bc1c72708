// The "机器翻译" tab of the project window against real peers on 127.0.0.1: the account server
// hands out the engine list and the engine scripts, the online service answers the signed engine
// and refuses the other one, and the local engine runs a model packed from tests/data/ct2.
#include <gtest/gtest.h>
#include <wx/listbox.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "base/settings_store.h"
#include "editor/machine_translation_panel.h"
#include "editor/project_window_fixture.h"
#include "editor/sentence_editors.h"
#include "editor/tabbed_aux_panel.h"
#include "mt/local/ct2_translation_engine.h"
#include "mt/local/fixture_packages.h"
#include "mt/mt_engine_manager.h"
#include "mt/script/script_api.h"
#include "server/account_peer.h"
#include "testing/peer_process.h"
#include "testing/temp_dir.h"
#include "testing/test_ca.h"
#include "testing/test_home.h"
#include "testing/ui.h"

namespace qelt {
namespace {

using namespace std::chrono_literals;

constexpr const char* service_secret = "s3cret";
constexpr const char* refusal_text = "额度已用完";
constexpr int refused_row = 1;
constexpr int local_row = 2;

std::string mt_peers_text_of(wxStyledTextCtrl& editor) {
    const wxCharBuffer raw = editor.GetTextRaw();
    return std::string(raw.data(), static_cast<std::size_t>(editor.GetTextLength()));
}

// The service's reply to every request of the refused engine: a JSON refusal.
std::string refusal_case() {
    const std::string body = std::string("{\"error\": \"") + refusal_text + "\"}";
    return "/refused/translate=HTTP/1.1 200 OK\\r\\nContent-Type: application/json\\r\\nContent-Length: " +
           std::to_string(body.size()) + "\\r\\n\\r\\n" + body;
}

// Both online engines run the signed-service script; the refused one reaches the service under
// "/refused", which answers with an error.
std::string engine_choice_script(std::uint16_t https_port, const std::string& model) {
    const std::string host = "localhost:" + std::to_string(https_port);
    return "function get_engine_list(version) return [=[["
           "{\"remote\": {\"name\": \"签名服务\", \"param\": [{\"secret_key\": \"" + std::string(service_secret) +
           "\"}, {\"host\": \"" + host + "\"}]}}, "
           "{\"refused\": {\"name\": \"拒绝服务\", \"param\": [{\"secret_key\": \"" + std::string(service_secret) +
           "\"}, {\"host\": \"" + host + "/refused\"}]}}, "
           "{\"local\": {\"name\": \"本地引擎\", \"param\": [{\"path\": \"" + model + "\"}]}}"
           "]]=] end\n"
           "function get_engine(flag, source, target) return '$remote$refused$' end";
}

// What the local engine answers for `text` when it is run directly on the model.
std::string local_answer(const std::string& model, const std::string& text) {
    mt::local::CCT2TranslationEngine engine;
    engine.set_parameter("path", model);
    std::string result;
    if (engine.translate(result, text, "en", "zh")) return "error";
    return result;
}

class WorkPanelMTPeersTest : public testing::ProjectWindowFixture {
protected:
    void SetUp() override {
        const std::string signed_engine = (testing::test_data_dir() / "mt" / "signed_engine.lua").string();
        account_ = server::start_account_peer(
            {"--framed", "get_online_translation=" + engine_choice_script(service_.port(2), model_),
             "--framed-file", "get_online_translation remote=" + signed_engine,
             "--framed-file", "get_online_translation refused=" + signed_engine});
        mt::script::set_script_http_options({5000ms, ca_.ca_certificate, {}});
        settings_.set_value("account", server::peer_account);
        settings_.set_value("password", server::peer_password);
        client_ = std::make_unique<server::CQELTClientManager>(settings_, nullptr, server::ACCOUNT_CLIENT_OPTIONS{});
        ASSERT_TRUE(client_->connect_account_server({"127.0.0.1", account_->port()}, nullptr));

        mt::MT_ENGINE_SOURCES sources;
        sources.fetch_engine_script = [this](std::string_view key, std::string& script) {
            return client_->get_online_translation_engine(script, key);
        };
        sources.make_local_engine = [] { return std::make_unique<mt::local::CCT2TranslationEngine>(); };
        manager_ = std::make_unique<mt::CMTEngineManager>(settings_, nullptr, std::move(sources));
        mt::load_mt_engines(*manager_, [this](std::string& script) { return client_->get_online_translation_settings(script); });
        mt::install_mt_engine_manager(manager_.get());

        ProjectWindowFixture::SetUp();
    }
    // Shows the document in the editor with the "机器翻译" tab.
    CSentenceEditorView& show_document() {
        select(document());
        side().select_tab(CTabbedAuxLeftPanel::MACHINE_TRANSLATION_TAB);
        testing::pump_events();
        return *editor();
    }
    void TearDown() override {
        ProjectWindowFixture::TearDown();
        mt::install_mt_engine_manager(nullptr);
        manager_.reset();
        mt::script::set_script_http_options({5000ms, {}, {}});
    }

    CTabbedAuxLeftPanel& side() const { return work_panel()->lower_area()->aux_panel().left_panel(); }
    CMachineTranslationPanel& panel() const { return side().machine_translation(); }
    CMTViewState& state() const { return panel().view().state(); }
    std::string single_text() const { return panel().view().single_pane().editor_text(); }
    void press(int id) {
        panel().toolbar().ToggleTool(id, !panel().toolbar().is_pressed(id));
        panel().on_command(id, false);
    }
    void choose_engine(int index) {
        wxListBox& list = panel().view().single_pane().engine_list();
        list.SetSelection(index);
        wxCommandEvent chosen(wxEVT_LISTBOX, list.GetId());
        chosen.SetInt(index);
        list.GetEventHandler()->ProcessEvent(chosen);
    }
    // The requests the service heard, as their first lines.
    std::vector<std::string> heard() const {
        std::vector<std::string> requests = service_.lines_after("recv");
        for (std::string& request : requests) request = request.substr(0, request.find("\\x0d\\x0a"));
        return requests;
    }

    testing::TestHome home_;
    testing::TempDir folder_;
    testing::TEST_CA ca_ = testing::make_test_ca(folder_.path(), "localhost");
    testing::CPeerProcess service_{"qelt_online_service_peer",
                                   {"--secret", service_secret, "--case", refusal_case(), "--tls-cert",
                                    ca_.server_certificate.string(), "--tls-key", ca_.server_key.string()},
                                   3};
    std::string model_ = testing::pack_fixture_model(folder_.path(), {"nmt-float32", 1}).string();
    std::unique_ptr<testing::CPeerProcess> account_;
    CSettingsStore settings_;
    std::unique_ptr<server::CQELTClientManager> client_;
    std::unique_ptr<mt::CMTEngineManager> manager_;
};

// Switched off, moving through units asks no service; switched on, each engine is asked once
// about the current unit, the refusal shows in its row and the local model answers as it does alone.
TEST_F(WorkPanelMTPeersTest, NothingIsAskedWhileOffThenEachEngineOnceAndTheRefusalShowsInItsRow) {
    CSentenceEditorView& view = show_document();
    press(ID_ENGINE_DISPLAY_MODE);
    view.select_and_edit(0);
    view.select_and_edit(1);
    testing::pump_events();
    press(ID_ENGINE_ENABLE);
    CMultipleEngineView& grid = panel().view().grid();
    ASSERT_TRUE(testing::pump_until([&] {
        const auto& rows = grid.shown_rows();
        return rows.size() == 3 && !rows[0].text.empty() && !rows[refused_row].error.empty() && !rows[local_row].text.empty();
    }));
    const auto& rows = grid.shown_rows();
    EXPECT_EQ(rows[0].name, "签名服务");
    EXPECT_EQ(rows[0].text, "<The old bridge crosses the river.>");
    EXPECT_EQ(rows[refused_row].error, refusal_text);
    EXPECT_EQ(rows[local_row].text, local_answer(model_, "The old bridge crosses the river."));
    EXPECT_FALSE(testing::save_screenshot(*frame_, "mt_peers_grid").empty());

    const std::vector<std::string> requests = heard();
    ASSERT_EQ(requests.size(), 2u);
    const std::string asked = "?q=The%20old%20bridge%20crosses%20the%20river.&from=en&to=zh&sign=";
    EXPECT_TRUE(requests[0].find(asked) != std::string::npos) << requests[0];
    EXPECT_TRUE(requests[1].find(asked) != std::string::npos) << requests[1];
}

// "拷贝" replaces the target and "添加" replaces its selection; one Ctrl+Z in the target takes
// either back whole. Over the refused engine's error neither does anything.
TEST_F(WorkPanelMTPeersTest, CopyAndAddAreEachOneUndoStepAndDoNothingOverAnError) {
    CSentenceEditorView& view = show_document();
    press(ID_ENGINE_ENABLE);
    view.select_and_edit(0);
    ASSERT_TRUE(testing::pump_until([&] { return single_text() == "<The bank opens at nine.>"; }));
    auto& target = view.target_editor();
    const auto start_from = [&](const char* text) {
        target.SetText(wxString::FromUTF8(text));
        target.EmptyUndoBuffer();
    };
    const auto undo = [&] { testing::send_key(target, 'Z', false, true); };

    start_from("旧的译文");
    panel().on_command(ID_ENGINE_COPY, false);
    EXPECT_EQ(mt_peers_text_of(target), "<The bank opens at nine.>");
    undo();
    EXPECT_EQ(mt_peers_text_of(target), "旧的译文");

    start_from("旧的译文");
    target.SelectAll();
    panel().view().single_pane().result_editor().SetSelection(1, 9);
    panel().on_command(ID_ENGINE_ADD, false);
    EXPECT_EQ(mt_peers_text_of(target), "The bank");
    undo();
    EXPECT_EQ(mt_peers_text_of(target), "旧的译文");

    // What the user edited in the result is what is copied.
    panel().view().single_pane().result_editor().SetSelection(0, 0);
    panel().view().single_pane().result_editor().AddText(wxString::FromUTF8("改:"));
    panel().on_command(ID_ENGINE_COPY, false);
    EXPECT_EQ(mt_peers_text_of(target), "改:<The bank opens at nine.>");

    choose_engine(refused_row);
    ASSERT_TRUE(testing::pump_until([&] { return panel().view().single_pane().shows_error(); }));
    start_from("旧的译文");
    panel().on_command(ID_ENGINE_COPY, false);
    panel().view().single_pane().result_editor().SelectAll();
    panel().on_command(ID_ENGINE_ADD, false);
    EXPECT_EQ(mt_peers_text_of(target), "旧的译文");
}

// With term replacement on, the service is asked with the project term's placeholder and the
// target receives the term's translation in its place.
TEST_F(WorkPanelMTPeersTest, TermReplacementSendsThePlaceholderAndTheTargetGetsTheTerm) {
    project_->dictionary.edit([](CDynamicDictionaryDatabase& edited) { return edited.add_word("bank", "银行", true, 0, false); });
    CSentenceEditorView& view = show_document();
    press(ID_ENGINE_TERM_REPLACEMENT);
    press(ID_ENGINE_ENABLE);
    view.select_and_edit(0);
    ASSERT_TRUE(testing::pump_until([&] { return single_text().find("银行") != std::string::npos; }));
    // "bank" went as " {*0} " between the spaces around it; the answer's placeholder became the
    // term, the spaces around it dropped before Chinese.
    const std::vector<std::string> requests = heard();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].starts_with("GET /translate?q=The%20%20%7B%2A0%7D%20%20opens%20at%20nine.&")) << requests[0];
    EXPECT_EQ(single_text(), "<The银行opens at nine.>");
    panel().on_command(ID_ENGINE_COPY, false);
    EXPECT_EQ(mt_peers_text_of(view.target_editor()), "<The银行opens at nine.>");
}

// A move while another tab is shown asks nothing; showing the tab asks about that unit at once.
TEST_F(WorkPanelMTPeersTest, AHiddenTabAsksNothingUntilItIsShown) {
    CSentenceEditorView& view = show_document();
    press(ID_ENGINE_ENABLE);
    view.select_and_edit(0);
    ASSERT_TRUE(testing::pump_until([&] { return single_text() == "<The bank opens at nine.>"; }));
    side().select_tab(CTabbedAuxLeftPanel::LANGUAGE_MODEL_TAB);
    testing::pump_events();
    const std::uint32_t request = state().request_id();
    view.select_and_edit(1);
    testing::pump_events();
    EXPECT_EQ(state().request_id(), request);
    EXPECT_EQ(heard().size(), 1u);

    side().select_tab(CTabbedAuxLeftPanel::MACHINE_TRANSLATION_TAB);
    testing::pump_events();
    EXPECT_NE(state().request_id(), request) << "showing the tab asks at once";
    ASSERT_TRUE(testing::pump_until([&] { return single_text() == "<The old bridge crosses the river.>"; }));
    const std::vector<std::string> requests = heard();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(requests[1].starts_with("GET /translate?q=The%20old%20bridge")) << requests[1];
}

}  // namespace
}  // namespace qelt

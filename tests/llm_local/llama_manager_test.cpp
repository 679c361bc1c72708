#include "llm/llm_engine_manager.h"
#include "llm/local/llama_engine.h"

#include "testing/gguf_models.h"
#include "testing/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace qelt::llm {
namespace {

using namespace std::chrono_literals;

// The manager's local worker on a real model of the fixture generator: requests posted from the
// test's thread are generated on the worker one after the other and reach the callback there, as
// the batch runs and the views meet them.
TEST(LlamaManagerTest, TheLocalWorkerAnswersEachRequestFromTheModel) {
    const qelt::testing::TempDir folder;
    const std::filesystem::path model = folder.path() / "tiny.gguf";
    ASSERT_TRUE(qelt::testing::write_gguf_model(model, "scripted", qelt::testing::chinese_answer_pieces));
    CLlamaLocalEngines models;
    LLM_MANAGER_OPTIONS options;
    options.local_engines = &models;
    options.user_folder = folder.path();
    options.program_folder = folder.path();
    CLLMEngineManager manager(std::move(options));
    ASSERT_TRUE(manager.parse_engine_list(R"([{"name": "本地模型", "code": "L", "type": "local",
        "model_list": [{"arch": "llama", "name": "qelt-tiny", "type": 0}], "params": [{"path": ""}]}])"));
    manager.find_engine("L")->set_parameters({{"path", model.string()}});

    std::mutex lock;
    std::condition_variable arrived;
    std::vector<std::string> seen;
    const std::int32_t callback = manager.register_callback(
        [&](const std::string& code, std::uint32_t id, const char* error, const std::string& answer) {
            const std::lock_guard guard(lock);
            seen.push_back(code + "#" + std::to_string(id) + (error ? std::string(" error:") + error : ":" + answer));
            arrived.notify_all();
        });
    for (const char* prompt : {"译成中文：一", "译成中文：二", "译成中文：一"})
        ASSERT_TRUE(manager.post_request("L", callback, manager.next_request_id(), "", prompt, false, false));
    {
        std::unique_lock guard(lock);
        ASSERT_TRUE(arrived.wait_for(guard, 60s, [&] { return seen.size() == 3; }));
        EXPECT_EQ(seen, (std::vector<std::string>{"L#1:m：译文", "L#2:m：译文", "L#3:m：译文"}));
    }
    manager.unregister_callback(callback);
}

}  // namespace
}  // namespace qelt::llm

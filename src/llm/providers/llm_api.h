#pragma once
// Online language-model providers: one shared instance per provider kind, configured one setting
// at a time and answering with one HTTP(S) request per prompt in the provider's own form.
//
// Settings may change while requests run on the same instance (every engine of a kind shares
// it), so the fields sit behind the provider's own lock and a request works on a copy.

#include "llm/llm_engine.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace qelt::llm {

// How provider requests reach the network; the same for every provider.
struct LLM_PROVIDER_OPTIONS {
    // Each step of a request (connect, TLS, write, read) must end within it.
    std::chrono::milliseconds read_limit{300'000};
    std::filesystem::path ca_file;  // trusted beside the system store; empty: none
    // "host[:port]" of the ERNIE token service (always HTTPS).
    std::string ernie_token_host = "aip.baidubce.com";
    // Seconds since 1970 for signed tokens; empty: the system clock.
    std::function<std::uint32_t()> calendar_seconds;
};

// The stored setting that moves the ERNIE token service.
inline constexpr std::string_view ernie_token_host_setting = "ernie_token_host";

void set_llm_provider_options(const LLM_PROVIDER_OPTIONS& options);
LLM_PROVIDER_OPTIONS llm_provider_options();

// The four settings a request reads.
struct LLM_API_FIELDS {
    std::string endpoint;
    std::string api_key;
    std::string model;
    std::string proxy;
};

class CLLMAPI : public CLLMEngine {
public:
    std::unique_ptr<CLLMContext> create_context(std::shared_ptr<CLLMInputSource> input, LLM_TEXT_CALLBACK on_text,
                                                LLM_STATE_CALLBACK on_state, std::string system_prompt,
                                                std::vector<LLM_MESSAGE> messages, bool interactive) override;
    // Unknown keys change nothing; a number empties the field. Never an error.
    std::string load_settings(std::string_view key, const LLM_VALUE& value) override;
    std::string check_settings() override;
    // Error text, empty on success; no provider needs one.
    virtual std::string initialize(std::string_view text);

    LLM_API_FIELDS fields();

    // The conversation of an online provider: one request per user turn, without history.
    class CContext;

protected:
    // The field a settings key sets, or none when this provider does not take the key.
    virtual std::string* field_of(std::string_view key);
    // The keys of a provider at a user-entered endpoint: "endpoint" and "proxy", never "url".
    std::string* user_endpoint_field_of(std::string_view key);

    std::mutex lock_;  // guards every field
    LLM_API_FIELDS fields_;
};

// The providers that speak the chat-completions form.
class CChatMLAPI : public CLLMAPI {
public:
    bool generate(std::string& output, const std::string& system_prompt,
                  const std::vector<LLM_MESSAGE>& messages) override;
};

class COpenAIAPI final : public CChatMLAPI {
public:
    static COpenAIAPI* get_instance(std::string_view text, std::string& error);
    std::string get_name() override { return "OpenAI"; }

protected:
    std::string* field_of(std::string_view key) override;
};

// Services that answer in the chat-completions form at their own address.
class COpenAICompatiableAPI : public CChatMLAPI {
public:
    explicit COpenAICompatiableAPI(std::string name) : name_(std::move(name)) {}
    std::string get_name() override { return name_; }

private:
    const std::string name_;
};

class CDeepSeekAPI final : public COpenAICompatiableAPI {
public:
    CDeepSeekAPI() : COpenAICompatiableAPI("DeepSeek") {}
    static CDeepSeekAPI* get_instance(std::string_view text, std::string& error);
};

class CMoonshotAPI final : public COpenAICompatiableAPI {
public:
    CMoonshotAPI() : COpenAICompatiableAPI("Moonshot") {}
    static CMoonshotAPI* get_instance(std::string_view text, std::string& error);
};

class CHunYuanAPI final : public COpenAICompatiableAPI {
public:
    CHunYuanAPI() : COpenAICompatiableAPI("HunYuan") {}
    static CHunYuanAPI* get_instance(std::string_view text, std::string& error);
};

class CQianFanAPI final : public COpenAICompatiableAPI {
public:
    CQianFanAPI() : COpenAICompatiableAPI("QianFan") {}
    static CQianFanAPI* get_instance(std::string_view text, std::string& error);
};

class CTongYiQianWenAPI final : public CLLMAPI {
public:
    static CTongYiQianWenAPI* get_instance(std::string_view text, std::string& error);
    std::string get_name() override { return "通义千问"; }
    bool generate(std::string& output, const std::string& system_prompt,
                  const std::vector<LLM_MESSAGE>& messages) override;
};

// A user-entered endpoint of the chat-completions form, over HTTPS or plain HTTP.
class CCustomOpenAIAPI final : public CLLMAPI {
public:
    static CCustomOpenAIAPI* get_instance(std::string_view text, std::string& error);
    std::string get_name() override { return "OpenAICompatible"; }
    std::string check_settings() override;
    bool generate(std::string& output, const std::string& system_prompt,
                  const std::vector<LLM_MESSAGE>& messages) override;

protected:
    std::string* field_of(std::string_view key) override;
};

class COllamaAPI final : public CLLMAPI {
public:
    static COllamaAPI* get_instance(std::string_view text, std::string& error);
    std::string get_name() override { return "Ollama"; }
    std::string check_settings() override;
    bool generate(std::string& output, const std::string& system_prompt,
                  const std::vector<LLM_MESSAGE>& messages) override;

protected:
    std::string* field_of(std::string_view key) override;
};

// Carries an OAuth access token, fetched once with the client-credentials grant, in the query.
class CErnieAPI final : public CLLMAPI {
public:
    static CErnieAPI* get_instance(std::string_view text, std::string& error);
    std::string get_name() override { return "ERNIE"; }
    // A changed key drops the token, so the next request fetches one for the new keys.
    std::string load_settings(std::string_view key, const LLM_VALUE& value) override;
    std::string check_settings() override;
    bool generate(std::string& output, const std::string& system_prompt,
                  const std::vector<LLM_MESSAGE>& messages) override;
    // A failure text, empty when `access_token` holds a new token.
    std::string fetch_access_token(std::string& output);
    std::string access_token();

protected:
    std::string* field_of(std::string_view key) override;

private:
    // The token to use, fetched when there is none; one fetch at a time.
    std::string current_token(std::string& failure);

    std::mutex fetch_lock_;
    std::string secret_key_;
    std::string access_token_;
};

// Signs an HS256 token from the API key ("id.secret") for every request.
class CZhiPuAPI final : public CLLMAPI {
public:
    static CZhiPuAPI* get_instance(std::string_view text, std::string& error);
    std::string get_name() override { return "ZhiPu"; }
    bool generate(std::string& output, const std::string& system_prompt,
                  const std::vector<LLM_MESSAGE>& messages) override;
    // The compact token for the clock `now` (seconds since 1970), or empty when the key has no ".".
    std::string make_token(std::uint32_t now, std::int32_t lifetime);

    const std::int32_t token_lifetime = 3000;
};

// The shared instance of the provider a description's code names, or null.
CLLMAPI* get_llm_provider(std::string_view code);

}  // namespace qelt::llm

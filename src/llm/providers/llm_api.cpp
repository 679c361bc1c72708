/*
 * Runs chats with online model services: a provider turns a message list into an HTTP request and
 * its reply into text, and a conversation object calls it turn by turn. Each kind of provider
 * exists once, is created on first use and is shared by its users. Settings are written into the
 * provider's fields under its lock, and a request works on a copy of them, so they may change
 * while it is under way. The kinds differ mainly in the settings they accept, the body they send
 * and the reader of the reply.
 */
#include "llm/providers/llm_api.h"

#include "llm/providers/provider_request.h"

namespace qelt::llm {

namespace {

// Guards options_value, which is written and read as a whole copy, so a reader cannot see a
// half-changed set.
std::mutex options_lock;
LLM_PROVIDER_OPTIONS options_value;

// One lock for the creation of every provider kind's instance.
std::mutex provider_lock;

// Each Provider type gets its own static instance, while the lock is common to them. The instance
// stays owned here; callers must not delete the pointer.
template <typename Provider>
Provider* shared_instance(std::string_view text, std::string& error) {
    static std::unique_ptr<Provider> instance;
    const std::lock_guard guard(provider_lock);
    // Once the instance exists, text is ignored and error is left as the caller passed it.
    if (instance) return instance.get();
    auto made = std::make_unique<Provider>();
    // A provider that fails to initialize is discarded without being stored, so the next call
    // tries again from the start.
    if (std::string failure = made->initialize(text); !failure.empty()) {
        error = std::move(failure);
        return nullptr;
    }
    error.clear();
    instance = std::move(made);
    return instance.get();
}

std::map<std::string, std::string> bearer_fields(const LLM_API_FIELDS& fields) {
    return {{"Authorization", "Bearer " + fields.api_key}, {"Content-Type", "application/json"}};
}

// The chat-completions form at the endpoint: {"messages": [...], "model": ...} and the fields'
// own extras.
bool post_chat_form(std::string& output, const LLM_API_FIELDS& fields, bool allow_plain, std::string_view proxy,
                    picojson::object body, REPLY_READER reader, const std::string& system_prompt,
                    const std::vector<LLM_MESSAGE>& messages) {
    output.clear();
    PROVIDER_POST post;
    // An endpoint that cannot be split ends the request before anything is sent.
    if (!split_endpoint_url(fields.endpoint, allow_plain, post.endpoint)) return fail_request(output);
    post.proxy = std::string(proxy);
    post.fields = bearer_fields(fields);
    // The body arrives with the provider's extras; "messages" and "model" are set afterwards and
    // replace entries of the same name.
    body["messages"] = picojson::value(message_array(system_prompt, messages));
    body["model"] = picojson::value(fields.model);
    post.body = std::move(body);
    return post_and_read(output, post, reader);
}

// The first missing setting of the providers that need key, model and an address.
std::string missing_setting(const LLM_API_FIELDS& fields) {
    // The order decides which message the user sees when several settings are missing.
    if (fields.api_key.empty()) return "api_key未设置。";
    if (fields.model.empty()) return "未选择模型。";
    if (fields.endpoint.empty()) return "模型未支持。";
    return {};
}

// The check of the providers at a user-entered endpoint.
std::string missing_endpoint_setting(const LLM_API_FIELDS& fields) {
    if (fields.endpoint.empty()) return "url未设置。";
    if (fields.api_key.empty()) return "api_key未设置。";
    if (fields.model.empty()) return "未选择模型。";
    return {};
}

}  // namespace

void set_llm_provider_options(const LLM_PROVIDER_OPTIONS& options) {
    const std::lock_guard guard(options_lock);
    options_value = options;
}

LLM_PROVIDER_OPTIONS llm_provider_options() {
    const std::lock_guard guard(options_lock);
    return options_value;
}

// The conversation of an online provider.
class CLLMAPI::CContext final : public CLLMContext {
public:
    // Keeps a reference to the provider, which therefore has to outlive the conversation.
    CContext(CLLMAPI& provider, std::shared_ptr<CLLMInputSource> input, LLM_TEXT_CALLBACK on_text,
             LLM_STATE_CALLBACK on_state)
        : CLLMContext(std::move(input), std::move(on_text), std::move(on_state)), provider_(provider) {}
    // The worker uses run and provider_ of this class, so it has to end here; by the time the base
    // destructor runs, this part of the object is gone.
    ~CContext() override { end_worker(); }

protected:
    void run(std::stop_token stop, std::string system_prompt, std::vector<LLM_MESSAGE> messages,
             bool interactive) override {
        // Without a text callback nobody could receive a reply, so no request is made.
        if (!has_text_callback()) return;
        for (;;) {
            // Messages handed over at the start are answered first; input is awaited only when
            // there are none.
            if (messages.empty()) {
                deliver_state(LLM_STATE_WAITING);
                std::string text;
                // A failed read means no more input will be used, and the conversation ends.
                if (!input().get_input(text)) return;
                deliver_state(LLM_STATE_RUNNING);
                // A stop may have been requested during the wait for input, so it is checked
                // before a request is spent on the text.
                if (stop.stop_requested()) return;
                messages.push_back({"user", std::move(text)});
            }
            std::string reply;
            // On failure reply holds the error text. It is delivered as an error and ends the
            // conversation, even an interactive one.
            if (!provider_.generate(reply, system_prompt, messages)) {
                deliver_text(reply, LLM_TEXT_ERROR);
                return;
            }
            // The reply arrives in one go, so the same text is delivered twice: once as the only
            // piece, once as the final answer.
            deliver_text(reply, LLM_TEXT_PIECE);
            deliver_text(reply, LLM_TEXT_FINAL);
            if (!interactive) return;
            // The empty list sends the next pass to the input. The next request then carries the
            // system prompt and the new user message, not the earlier turns.
            messages.clear();
        }
    }

private:
    CLLMAPI& provider_;
};

std::unique_ptr<CLLMContext> CLLMAPI::create_context(std::shared_ptr<CLLMInputSource> input, LLM_TEXT_CALLBACK on_text,
                                                     LLM_STATE_CALLBACK on_state, std::string system_prompt,
                                                     std::vector<LLM_MESSAGE> messages, bool interactive) {
    auto context = std::make_unique<CContext>(*this, std::move(input), std::move(on_text), std::move(on_state));
    // Started only after construction is complete, so that the worker meets a finished object and
    // reaches its own run.
    context->start(std::move(system_prompt), std::move(messages), interactive);
    return context;
}

// Which member a key reaches is decided by field_of, which derived providers replace. A key it
// does not know is ignored and still returns success; a value that is not text empties the field.
std::string CLLMAPI::load_settings(std::string_view key, const LLM_VALUE& value) {
    const std::lock_guard guard(lock_);
    std::string* field = field_of(key);
    if (!field) return {};
    const std::string* text = std::get_if<std::string>(&value);
    *field = text ? *text : std::string();
    return {};
}

std::string CLLMAPI::check_settings() { return missing_setting(fields()); }

std::string CLLMAPI::initialize(std::string_view) { return {}; }

// Returns a copy taken under the lock, which lets a request run for long without blocking
// load_settings.
LLM_API_FIELDS CLLMAPI::fields() {
    const std::lock_guard guard(lock_);
    return fields_;
}

// Takes no lock itself: the pointer leads into guarded fields, and load_settings holds lock_ while
// writing through it.
std::string* CLLMAPI::field_of(std::string_view key) {
    if (key == "api_key") return &fields_.api_key;
    if (key == "model") return &fields_.model;
    if (key == "url") return &fields_.endpoint;
    return nullptr;
}

// The providers at a user-entered endpoint take it as "endpoint", never as "url".
std::string* CLLMAPI::user_endpoint_field_of(std::string_view key) {
    if (key == "proxy") return &fields_.proxy;
    if (key == "endpoint") return &fields_.endpoint;
    // Without this line the call below would map "url" to the endpoint as well, and storing it
    // would overwrite the user's address.
    if (key == "url") return nullptr;
    // The class name is needed: a plain field_of would reach the override that called this
    // function, and the two would call each other without end.
    return CLLMAPI::field_of(key);
}

bool CChatMLAPI::generate(std::string& output, const std::string& system_prompt,
                          const std::vector<LLM_MESSAGE>& messages) {
    const LLM_API_FIELDS copy = fields();
    // The proxy is empty unless the provider's field_of accepts the "proxy" key.
    return post_chat_form(output, copy, false, copy.proxy, {}, read_chat_completion_reply, system_prompt, messages);
}

COpenAIAPI* COpenAIAPI::get_instance(std::string_view text, std::string& error) {
    return shared_instance<COpenAIAPI>(text, error);
}

std::string* COpenAIAPI::field_of(std::string_view key) {
    if (key == "proxy") return &fields_.proxy;
    // Named with its class, since a plain call would lead back into this function.
    return CLLMAPI::field_of(key);
}

CDeepSeekAPI* CDeepSeekAPI::get_instance(std::string_view text, std::string& error) {
    return shared_instance<CDeepSeekAPI>(text, error);
}

CMoonshotAPI* CMoonshotAPI::get_instance(std::string_view text, std::string& error) {
    return shared_instance<CMoonshotAPI>(text, error);
}

CHunYuanAPI* CHunYuanAPI::get_instance(std::string_view text, std::string& error) {
    return shared_instance<CHunYuanAPI>(text, error);
}

CQianFanAPI* CQianFanAPI::get_instance(std::string_view text, std::string& error) {
    return shared_instance<CQianFanAPI>(text, error);
}

CTongYiQianWenAPI* CTongYiQianWenAPI::get_instance(std::string_view text, std::string& error) {
    return shared_instance<CTongYiQianWenAPI>(text, error);
}

// Builds its own body instead of using post_chat_form, because the messages sit one level down:
// {"input": {"messages": [...]}, "model": ..., "parameters": {"result_format": "text"}}.
bool CTongYiQianWenAPI::generate(std::string& output, const std::string& system_prompt,
                                 const std::vector<LLM_MESSAGE>& messages) {
    const LLM_API_FIELDS copy = fields();
    output.clear();
    PROVIDER_POST post;
    if (!split_endpoint_url(copy.endpoint, false, post.endpoint)) return fail_request(output);
    post.fields = bearer_fields(copy);
    picojson::object input;
    input["messages"] = picojson::value(message_array(system_prompt, messages));
    picojson::object parameters;
    // The requested format and read_tongyi_reply belong together; changing one means changing the
    // other.
    parameters["result_format"] = picojson::value("text");
    post.body["input"] = picojson::value(std::move(input));
    post.body["model"] = picojson::value(copy.model);
    post.body["parameters"] = picojson::value(std::move(parameters));
    return post_and_read(output, post, read_tongyi_reply);
}

CCustomOpenAIAPI* CCustomOpenAIAPI::get_instance(std::string_view text, std::string& error) {
    return shared_instance<CCustomOpenAIAPI>(text, error);
}

// The address is checked first here, since the user enters it, and its absence has its own
// message.
std::string CCustomOpenAIAPI::check_settings() { return missing_endpoint_setting(fields()); }

bool CCustomOpenAIAPI::generate(std::string& output, const std::string& system_prompt,
                                const std::vector<LLM_MESSAGE>& messages) {
    const LLM_API_FIELDS copy = fields();
    return post_chat_form(output, copy, true, copy.proxy, {}, read_chat_completion_reply, system_prompt, messages);
}

std::string* CCustomOpenAIAPI::field_of(std::string_view key) { return user_endpoint_field_of(key); }

COllamaAPI* COllamaAPI::get_instance(std::string_view text, std::string& error) {
    return shared_instance<COllamaAPI>(text, error);
}

std::string COllamaAPI::check_settings() { return missing_endpoint_setting(fields()); }

bool COllamaAPI::generate(std::string& output, const std::string& system_prompt,
                          const std::vector<LLM_MESSAGE>& messages) {
    const LLM_API_FIELDS copy = fields();
    picojson::object body;
    // Ollama streams its answer as a series of JSON objects unless told otherwise; with false it
    // sends a single one, which suits a reader that gets the whole reply.
    body["stream"] = picojson::value(false);
    return post_chat_form(output, copy, true, copy.proxy, std::move(body), read_ollama_reply, system_prompt, messages);
}

std::string* COllamaAPI::field_of(std::string_view key) { return user_endpoint_field_of(key); }

CErnieAPI* CErnieAPI::get_instance(std::string_view text, std::string& error) {
    return shared_instance<CErnieAPI>(text, error);
}

CZhiPuAPI* CZhiPuAPI::get_instance(std::string_view text, std::string& error) {
    return shared_instance<CZhiPuAPI>(text, error);
}

// Codes are matched exactly, including case. Null means an unknown code or a provider that did not
// initialize; the reason stays in the local error and does not reach the caller. The first request
// for a code creates its instance, and later ones return the same pointer.
CLLMAPI* get_llm_provider(std::string_view code) {
    std::string error;
    if (code == "ZhiPu") return CZhiPuAPI::get_instance({}, error);
    if (code == "TongYiQianWen") return CTongYiQianWenAPI::get_instance({}, error);
    if (code == "ERNIE") return CErnieAPI::get_instance({}, error);
    if (code == "Moonshot") return CMoonshotAPI::get_instance({}, error);
    if (code == "DeepSeek") return CDeepSeekAPI::get_instance({}, error);
    if (code == "HunYuan") return CHunYuanAPI::get_instance({}, error);
    if (code == "OpenAI") return COpenAIAPI::get_instance({}, error);
    if (code == "QianFan") return CQianFanAPI::get_instance({}, error);
    if (code == "OpenAICompatible") return CCustomOpenAIAPI::get_instance({}, error);
    if (code == "Ollama") return COllamaAPI::get_instance({}, error);
    return nullptr;
}

}  // namespace qelt::llm

#include "app/startup_objects.h"

#include "base/json_value.h"
#include "base/language_names.h"
#include "base/pos_tables.h"
#include "base/stardict_tables.h"
#include "base/startup_patterns.h"
#include "base/user_data_folder.h"
#include "dictionary/reference_dictionary_manager.h"
#include "dictionary/regex_rules.h"
#include "formats/word/docx_format_processor.h"
#include "formats/powerpoint/pptx_format_processor.h"
#include "formats/text/txt_format_processor.h"
#include "formats/excel/xlsx_format_processor.h"
#include "platform/folders.h"
#include "project/file_format_processor.h"
#include "search/search_history.h"
#include "server/account_client.h"
#include "server/group_registry.h"
#include "server/project_group_client.h"
#include "settingsview/symbol_list.h"
#include "text/abbreviation_table.h"
#include "text/language_support.h"
#include "textcore/punctuation_tables.h"
#include "text/segment_rules.h"
#include "text/text_classifier.h"
#include "text/width_conversion.h"

#include <atomic>

namespace qelt::app {

namespace {

std::atomic<CStartupObjects*> running_objects{nullptr};

}  // namespace

STARTUP_FOLDERS default_startup_folders() {
    return {platform::program_folder() / "language"};
}

// In the order the tables are read by those built after them: the JSON constants, the
// abbreviation table, the language names with their index, the dictionary tables, the
// punctuation and width tables, the prompt patterns.
CStartupObjects::CConstantTablesRow::CConstantTablesRow() {
    json_empty_object();
    abbreviation_table();
    language_name_table();
    language_name_index();
    pos_abbreviation_table();
    pos_code_table();
    pos_codes_by_language();
    stardict_ifo_patterns();
    stardict_text_types();
    phonetic_byte_map();
    phonetic_char_map();
    sentence_end_equivalents();
    sentence_final_chars();
    width_conversion_tables();
    fullwidth_punctuation_map();
    template_tag_pattern();
    template_control_tag_pattern();
    builtin_template_variables();
    server_address_pattern();
}

// Missing or damaged profiles leave the classifier unloaded: detection then goes by byte-order
// marks alone.
CStartupObjects::CTextClassifierRow::CTextClassifierRow(const std::filesystem::path& language_folder) {
    text_classifier().load(language_folder);
}

// The default support exists from the start, the others are made on first request; the
// segmentation-rule store starts empty and is filled by the shell's loading of the rules.
CStartupObjects::CLanguageSupportsRow::CLanguageSupportsRow() {
    get_language_support(0);
    std::vector<SEGMENT_RULE> no_rules;
    get_segment_rules(no_rules, 0);
}

CStartupObjects::CDocumentProcessorsRow::CDocumentProcessorsRow() {
    register_format_processor_factory(FILE_FORMAT_TEXT, new_txt_format_processor);
    register_format_processor_factory(FILE_FORMAT_DOCX, new_docx_format_processor);
    register_format_processor_factory(FILE_FORMAT_XLSX, new_xlsx_format_processor);
    register_format_processor_factory(FILE_FORMAT_PPTX, new_pptx_format_processor);
}

CStartupObjects::CSearchHistoryRow::CSearchHistoryRow() {
    search_history_load(search_history(), kept_user_data_folder());
}

// No window is left to show a failure; the old file stays whole.
CStartupObjects::CSearchHistoryRow::~CSearchHistoryRow() {
    search_history_save(search_history(), kept_user_data_folder());
}

CStartupObjects::CDictionariesRow::CDictionariesRow() {
    load_regex_dictionary();
    load_reference_dictionary_config(kept_user_data_folder());
    program_symbols().load(kept_user_data_folder());
}

namespace {

// A group server's token and address come from the account server; the handshake announces the
// stored account.
server::GROUP_SERVER_DIRECTORY group_server_directory(const CSettingsStore& settings) {
    return {[](std::string_view server_name, server::COOPERATIVE_SERVER_INFO& info) {
                server::CQELTClientManager* client = server::account_client();
                if (!client) return std::string(server::group_address_unknown_text);
                return client->get_cooperative_server_info(server_name, info.token, info.address, info.number);
            },
            [&settings] { return settings.get_value("account").value_or(std::string()); }};
}

}  // namespace

CStartupObjects::CGroupServersRow::CGroupServersRow(const CSettingsStore& settings)
    : registry_(std::make_unique<server::CCorperativeServerRegistry>(group_server_directory(settings))) {
    server::install_group_server_registry(registry_.get());
    install_project_group_client_factory(server::make_project_group_client);
}

CStartupObjects::CGroupServersRow::~CGroupServersRow() {
    install_project_group_client_factory(nullptr);
    server::install_group_server_registry(nullptr);
}

CStartupObjects::CStartupObjects(const STARTUP_FOLDERS& folders)
    : text_classifier_(folders.language_folder), group_servers_(settings_) {
    running_objects.store(this);
    publish_program_settings(&settings_);
}

CStartupObjects::~CStartupObjects() {
    publish_program_settings(nullptr);
    running_objects.store(nullptr);
}

CStartupObjects* startup_objects() {
    return running_objects.load();
}

}  // namespace qelt::app

#pragma once
// The process-wide objects, built in a fixed order from main before anything else runs and
// torn down in reverse when main returns. Each subsystem adds its object as a member here,
// in its place in the order: members are built in declaration order and destroyed in reverse.

#include "base/settings_store.h"

#include <filesystem>
#include <memory>

namespace qelt::server {
class CCorperativeServerRegistry;
}

namespace qelt::app {

struct STARTUP_FOLDERS {
    // Where the detection profiles are read from; "language" beside the program by default.
    std::filesystem::path language_folder;
};

STARTUP_FOLDERS default_startup_folders();

class CStartupObjects {
public:
    explicit CStartupObjects(const STARTUP_FOLDERS& folders = default_startup_folders());
    ~CStartupObjects();
    CStartupObjects(const CStartupObjects&) = delete;
    CStartupObjects& operator=(const CStartupObjects&) = delete;

    CSettingsStore& settings() { return settings_; }

private:
    // Rows whose objects are constants or live in their subsystem: building touches them in
    // order, so they exist before any thread reads them without a lock.
    struct CConstantTablesRow {
        CConstantTablesRow();
    };
    struct CTextClassifierRow {
        explicit CTextClassifierRow(const std::filesystem::path& language_folder);
    };
    struct CLanguageSupportsRow {
        CLanguageSupportsRow();
    };
    // Every document kind's processor is known before a project is read.
    struct CDocumentProcessorsRow {
        CDocumentProcessorsRow();
    };
    // The frequent searches are read before any window opens and written back after the last
    // one has closed.
    struct CSearchHistoryRow {
        CSearchHistoryRow();
        ~CSearchHistoryRow();
        CSearchHistoryRow(const CSearchHistoryRow&) = delete;
        CSearchHistoryRow& operator=(const CSearchHistoryRow&) = delete;
    };

    // The user's rule dictionary (else the program's copy), then the reference-dictionary lists,
    // both read before any project opens.
    struct CDictionariesRow {
        CDictionariesRow();
    };

    // The group-server connections that bound projects share, and the factory that gives every
    // project its group client; in place before any project opens.
    class CGroupServersRow {
    public:
        explicit CGroupServersRow(const CSettingsStore& settings);
        ~CGroupServersRow();
        CGroupServersRow(const CGroupServersRow&) = delete;
        CGroupServersRow& operator=(const CGroupServersRow&) = delete;

    private:
        std::unique_ptr<server::CCorperativeServerRegistry> registry_;
    };

    CConstantTablesRow constant_tables_;
    CTextClassifierRow text_classifier_;
    CLanguageSupportsRow language_supports_;
    CDocumentProcessorsRow document_processors_;
    CSearchHistoryRow search_history_;
    CDictionariesRow dictionaries_;
    CSettingsStore settings_;
    CGroupServersRow group_servers_;
};

// The start-up objects of the running process; null before main built them and after they
// were torn down.
CStartupObjects* startup_objects();

}  // namespace qelt::app

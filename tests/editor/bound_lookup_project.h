#pragma once
// A lookup test project bound to the group "译组" on the stand-in group server in store mode and
// attached to it. The group holds the term "river" and an exact and a fuzzy translation of
// `group_sentence`; the project's own memory has its own translation of it.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editor/lookup_test_project.h"
#include "server/group_peer.h"
#include "server/project_group_client.h"

namespace qelt::testing {

inline const std::string group_sentence = "the old bridge crosses the river";

class CBoundLookupProject {
public:
    explicit CBoundLookupProject(const std::vector<std::string>& units) {
        peer_ = server::start_group_peer({"--store", "--group", "9:译组"});
        directory_.address = server::peer_address(*peer_);
        registry_ = std::make_unique<server::CCorperativeServerRegistry>(directory_.directory(),
                                                                         server::short_group_timing());
        server::install_group_server_registry(registry_.get());
        install_project_group_client_factory(server::make_project_group_client);
        fixture = std::make_unique<CLookupProject>(200, TEXT_PAIRS{}, units);
        CProjectFile& project = *fixture->project;
        project.server_name = "team";
        project.group_name = "译组";
        project.options |= PROJECT_UNREVIEWED_GROUP_TERMS | PROJECT_UNREVIEWED_GROUP_MEMORY;
        EXPECT_EQ(project.group_client->ensure_attached(), "");
        std::uint32_t id = 0;
        std::uint32_t version = 0;
        EXPECT_EQ(client().add_term(id, version, "river", 0, "河流", ""), "");
        EXPECT_EQ(client().add_tm_record(group_sentence, "古桥横跨河流", "", id, version), "");
        EXPECT_EQ(client().add_tm_record("the old bridge crosses the lake", "旧桥横跨湖泊", "", id, version), "");
    }
    ~CBoundLookupProject() {
        fixture.reset();
        install_project_group_client_factory(nullptr);
        server::install_group_server_registry(nullptr);
    }

    CProjectFile& project() { return *fixture->project; }
    CDataFile& file() { return *fixture->file; }
    server::CProjectGroupClient& client() { return dynamic_cast<server::CProjectGroupClient&>(*project().group_client); }

private:
    server::TEST_DIRECTORY directory_;
    std::unique_ptr<CPeerProcess> peer_;
    std::unique_ptr<server::CCorperativeServerRegistry> registry_;

public:
    std::unique_ptr<CLookupProject> fixture;  // last: its project's client goes before the registry
};

}  // namespace qelt::testing

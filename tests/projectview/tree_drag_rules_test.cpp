/*
 * Checks the rules of a tree drag without opening a window. A drag travels as a block of bytes:
 * reading it back tests its length, marker, process id and project address, and confirm_tree_drag
 * then looks up the project and node it names in a list of open projects. Two further functions
 * choose the effect of a drop from the keys and the place, and the place from the item under the
 * pointer. The tables of cases name each row through SCOPED_TRACE, so a failure tells which one
 * broke.
 */
#include "projectview/tree_drag_rules.h"

#include "project/align_file.h"
#include "project/data_file.h"
#include "project/project_file.h"

#include <gtest/gtest.h>

namespace qelt {
namespace {

// The bytes inside each long number differ from one another, so a swapped or shifted byte shows up
// in the comparison.
TREE_DRAG_DATA sample_block() {
    return {TREE_DRAG_DATA::valid_marker, 4242, 0x1122334455667788, 0x0102030405060708, 0xA0B0C0D0E0F00010, 0};
}

TEST(TreeDragRules, BlockIsFortyLittleEndianBytes) {
    const std::string bytes = write_tree_drag_data(sample_block());
    ASSERT_EQ(bytes.size(), 40u);
    // Marker 1 and process id 4242 (0x1092) take four bytes each, lowest byte first: 01 00 00 00,
    // then 92 10 00 00. The explicit length of 8 is needed because the literal holds zero bytes,
    // at the first of which the string would otherwise end.
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x01\x00\x00\x00\x92\x10\x00\x00", 8));
    EXPECT_EQ(bytes.substr(8, 8), std::string("\x88\x77\x66\x55\x44\x33\x22\x11", 8));
    EXPECT_EQ(read_tree_drag_data(bytes, 4242), sample_block());
}

TEST(TreeDragRules, ForgedBlocksAreRefused) {
    const std::string good = write_tree_drag_data(sample_block());
    struct Case {
        const char* what;
        std::string bytes;
        // The id the reader gives as its own; the block itself carries 4242 in each row.
        std::uint32_t process_id;
        bool accepted;
    };
    TREE_DRAG_DATA no_marker = sample_block();
    no_marker.marker = 0;
    TREE_DRAG_DATA no_project = sample_block();
    no_project.project = 0;
    // Only the first 40 bytes count, so a tail does no harm while one byte too few refuses the
    // block. A zero project address is refused here already, before there is any list of projects
    // to search.
    const Case cases[] = {
        {"the block", good, 4242, true},
        {"longer blocks carry the same block", good + "tail", 4242, true},
        {"39 bytes", good.substr(0, 39), 4242, false},
        {"nothing", "", 4242, false},
        {"marker 0", write_tree_drag_data(no_marker), 4242, false},
        {"another process", good, 4243, false},
        {"no project", write_tree_drag_data(no_project), 4242, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read_tree_drag_data(c.bytes, c.process_id).has_value(), c.accepted);
    }
}

TEST(TreeDragRules, EffectsOfKeysAndPlaces) {
    using enum DROP_EFFECT;
    struct Case {
        const char* what;
        bool same_project;
        DROP_KEYS keys;
        bool onto_own_folder;
        DROP_EFFECT effect;
    };
    // Keys are given as {Ctrl, Shift}. The own folder cancels a move but not a copy, which is why
    // Ctrl still works there. Between projects a plain drag becomes a copy, and Shift, which
    // insists on a move, gives none.
    const Case cases[] = {
        {"a plain drag moves", true, {}, false, move},
        {"Shift moves too", true, {false, true}, false, move},
        {"Ctrl copies", true, {true, false}, false, copy},
        {"a move onto its own folder does nothing", true, {}, true, none},
        {"Ctrl onto its own folder copies", true, {true, false}, true, copy},
        {"Ctrl with Shift asks for a link", true, {true, true}, false, none},
        {"between projects a plain drag copies", false, {}, false, copy},
        {"between projects Ctrl copies", false, {true, false}, false, copy},
        {"between projects Shift is refused", false, {false, true}, false, none},
        {"between projects Ctrl with Shift", false, {true, true}, false, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(tree_drop_effect(c.same_project, c.keys, c.onto_own_folder), c.effect);
    }
}

TEST(TreeDragRules, DropPlaces) {
    const CFolder folder(u"folder");
    const CDataFile document(u"doc");
    const CAlignFile alignment(u"pair");
    struct Case {
        const char* what;
        const CBaseFile* file;
        std::u16string_view label;
        DROP_PLACE place;
    };
    // The file decides first, and the label matters only for items without one. That is why the
    // folder labelled 项目文件 gives the_item, while the same label with a null file gives
    // project_root.
    const Case cases[] = {
        {"a folder", &folder, u"folder", DROP_PLACE::the_item},
        {"a document", &document, u"doc", DROP_PLACE::item_parent},
        {"an alignment", &alignment, u"pair", DROP_PLACE::item_parent},
        {"项目文件", nullptr, u"项目文件", DROP_PLACE::project_root},
        {"项目词典", nullptr, u"项目词典", DROP_PLACE::none},
        {"项目记忆库", nullptr, u"项目记忆库", DROP_PLACE::none},
        {"a folder named 项目文件 is a folder", &folder, u"项目文件", DROP_PLACE::the_item},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(drop_place(c.file, c.label), c.place);
    }
}

// Gives a pointer the 64-bit form that blocks carry, so that nodes and projects can be compared as
// plain numbers.
std::uint64_t address_of(const void* object) { return reinterpret_cast<std::uintptr_t>(object); }

// Two open projects, each with one node its tree knows; the blocks name them by address.
struct OPEN_FIXTURE {
    CProjectFile source;
    CProjectFile target;
    // Only the addresses of these two integers matter; they stand for tree nodes and their values
    // are not read.
    int source_node = 0;
    int target_node = 0;
    COpenProjects open;

    OPEN_FIXTURE() {
        // Both projects get the same language pair, so a test that changes nothing else has a
        // source the target accepts.
        for (CProjectFile* project : {&source, &target}) {
            project->source_language = 1;
            project->target_language = 2;
        }
        // The callback answers whether an address is a node of this project. It captures this, so
        // a fixture must stay where it was built: a copy's callbacks would go on comparing with
        // the nodes of the first one.
        open.add({&source, 1, [this](std::uint64_t node) { return node == address_of(&source_node); }});
        open.add({&target, 2, [this](std::uint64_t node) { return node == address_of(&target_node); }});
    }
    TREE_DRAG_DATA block(const void* project, const void* item) const {
        return {TREE_DRAG_DATA::valid_marker, current_process_id(), 1, address_of(project), address_of(item), 0};
    }
};

TEST(TreeDragRules, BlocksNameAnOpenProjectAndOneOfItsNodes) {
    OPEN_FIXTURE fixture;
    const int stranger = 0;
    // Success returns the list's own entry for the source project, not for the target.
    EXPECT_EQ(confirm_tree_drag(fixture.block(&fixture.source, &fixture.source_node), fixture.target, fixture.open),
              fixture.open.find(address_of(&fixture.source)));
    // A drag inside one project is confirmed by the same path, with the target as its own source.
    EXPECT_NE(confirm_tree_drag(fixture.block(&fixture.target, &fixture.target_node), fixture.target, fixture.open), nullptr);
    struct Case {
        const char* what;
        TREE_DRAG_DATA block;
    };
    // The second row uses the address of a real node, but one that belongs to the other project: a
    // node counts only for the project named in the same block.
    const Case refused[] = {
        {"no open project at the address", fixture.block(&stranger, &fixture.source_node)},
        {"a node of another project", fixture.block(&fixture.source, &fixture.target_node)},
        {"no node at the address", fixture.block(&fixture.source, &stranger)},
        {"an address made up", {1, current_process_id(), 1, 0xDEADBEEF, 0xBADC0FFEE, 0}},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(confirm_tree_drag(c.block, fixture.target, fixture.open), nullptr);
    }
}

TEST(TreeDragRules, ProjectsOfAnotherKindOrPairAreRefused) {
    struct Case {
        const char* what;
        void (*change)(CProjectFile&);
    };
    const Case cases[] = {
        {"another kind", [](CProjectFile& p) { p.kind = PROJECT_ALIGNMENT; }},
        {"another source language", [](CProjectFile& p) { p.source_language = 3; }},
        {"another target language", [](CProjectFile& p) { p.target_language = 3; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new fixture for each row keeps the changes from adding up, so the source differs from
        // the target in one property at a time.
        OPEN_FIXTURE fixture;
        c.change(fixture.source);
        EXPECT_EQ(confirm_tree_drag(fixture.block(&fixture.source, &fixture.source_node), fixture.target, fixture.open),
                  nullptr);
    }
}

TEST(TreeDragRules, ClosedProjectsLeaveTheList) {
    OPEN_FIXTURE fixture;
    // The project object itself lives on in the fixture; leaving the list is enough for its
    // address to be refused.
    fixture.open.remove(fixture.source);
    EXPECT_EQ(fixture.open.find(address_of(&fixture.source)), nullptr);
    EXPECT_EQ(confirm_tree_drag(fixture.block(&fixture.source, &fixture.source_node), fixture.target, fixture.open), nullptr);
}

}  // namespace
}  // namespace qelt

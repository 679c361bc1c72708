/*
 * Checks that the generator table, the alias table and the list of undrawn presets share no name,
 * that aliases resolve in one step, and that unlisted names draw nothing.
 */
#include "preview/shapes/preset_shape_tables.h"
#include "preview/shapes/shape_fixture.h"

#include <gtest/gtest.h>

#include <set>

namespace qelt {
namespace {

TEST(PresetShapeTables, SizesAndDisjointNames) {
    const auto& generators = preset_shape_generators();
    const auto& aliases = preset_shape_aliases();
    EXPECT_EQ(generators.size(), 120u);
    EXPECT_EQ(aliases.size(), 50u);
    std::set<std::string> all;
    for (const auto& [name, generator] : generators) {
        EXPECT_NE(generator, nullptr) << name;
        all.insert(name);
    }
    for (const auto& [name, target] : aliases) {
        SCOPED_TRACE(name);
        // The target must be a generator and not another alias, so a single lookup is enough and
        // no chain or cycle can form.
        EXPECT_TRUE(generators.contains(target));
        EXPECT_FALSE(aliases.contains(target));
        EXPECT_TRUE(all.insert(name).second);
    }
    for (const char* name : kUndrawnPresetNames) EXPECT_TRUE(all.insert(name).second) << name;
    // 120 generators and 50 aliases leave 17 undrawn names; moving a name between tables keeps
    // this sum but changes the sizes above.
    EXPECT_EQ(all.size(), 187u);
}

TEST(PresetShapeTables, AliasReachesItsTargetUnderItsOwnName) {
    // A family generator tells its members apart by the name: the pie draws "arc" open.
    const auto& aliases = preset_shape_aliases();
    EXPECT_EQ(aliases.at("flowChartProcess"), "rect");
    EXPECT_EQ(aliases.at("arc"), "pie");
    EXPECT_EQ(aliases.at("cloudCallout"), "cloud");
}

TEST(PresetShapeTables, NamesOutsideTheTablesDrawNothing) {
    for (const char* name : {"Rect", " rect", "rect ", "", "gear6", "chartPlus", "RECT"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(draw_bare_shape(name, 100, 50), "");
    }
}

}  // namespace
}  // namespace qelt

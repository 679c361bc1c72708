#include "app/autosave.h"

#include <gtest/gtest.h>

namespace qelt::app {
namespace {

constexpr TICK MINUTE = 60000;

struct Project {
    bool modified = false;
    bool has_path = true;
    int asked = 0;
};

AUTOSAVE_CHECK check_of(Project& project, bool enabled = true, int minutes = 1) {
    return {enabled, minutes, project.has_path, [&project] {
                ++project.asked;
                return project.modified;
            }};
}

TEST(Autosave, CopyIsThePathWithSav) {
    EXPECT_EQ(autosave_path("/work/manual.qpr"), "/work/manual.qpr.SAV");
}

TEST(Autosave, SavesAtTheFirstIdlePassAfterThePeriod) {
    Project project;
    CAutosaveTimer timer;
    EXPECT_EQ(timer.on_idle(check_of(project), 1000), AUTOSAVE_ACTION::none);
    EXPECT_FALSE(timer.is_pending());

    project.modified = true;
    EXPECT_EQ(timer.on_idle(check_of(project), 5000), AUTOSAVE_ACTION::none);  // the period starts here
    EXPECT_TRUE(timer.is_pending());
    EXPECT_EQ(timer.on_idle(check_of(project), 5000 + MINUTE), AUTOSAVE_ACTION::none);  // not more than the period
    EXPECT_EQ(timer.on_idle(check_of(project), 5001 + MINUTE), AUTOSAVE_ACTION::save);
    timer.on_saved(true);
    EXPECT_FALSE(timer.is_pending());
}

TEST(Autosave, OffOrAbsentNeverSavesNorAsks) {
    Project project{.modified = true};
    CAutosaveTimer timer;
    for (TICK now : {0u, MINUTE * 10, MINUTE * 100})
        EXPECT_EQ(timer.on_idle(check_of(project, false), now), AUTOSAVE_ACTION::none);
    EXPECT_EQ(project.asked, 0);
}

TEST(Autosave, FailedSaveIsRetriedOnePeriodLater) {
    Project project{.modified = true};
    CAutosaveTimer timer;
    timer.on_idle(check_of(project), 0);
    ASSERT_EQ(timer.on_idle(check_of(project), MINUTE + 1), AUTOSAVE_ACTION::save);
    timer.on_saved(false);
    EXPECT_TRUE(timer.is_pending());
    EXPECT_EQ(timer.on_idle(check_of(project), MINUTE * 2), AUTOSAVE_ACTION::none);
    EXPECT_EQ(timer.on_idle(check_of(project), MINUTE * 2 + 2), AUTOSAVE_ACTION::save);
}

TEST(Autosave, UnnamedProjectWarnsOnceThenSavesAfterItWasNamed) {
    Project project{.modified = true, .has_path = false};
    CAutosaveTimer timer;
    timer.on_idle(check_of(project), 0);
    EXPECT_EQ(timer.on_idle(check_of(project), MINUTE + 1), AUTOSAVE_ACTION::warn_unnamed);
    EXPECT_TRUE(timer.is_pending());
    EXPECT_EQ(timer.on_idle(check_of(project), MINUTE * 3), AUTOSAVE_ACTION::none);
    EXPECT_EQ(timer.on_idle(check_of(project), MINUTE * 10), AUTOSAVE_ACTION::none);

    project.has_path = true;
    EXPECT_EQ(timer.on_idle(check_of(project), MINUTE * 12), AUTOSAVE_ACTION::save);
}

TEST(Autosave, ProjectSavedMeanwhileEndsThePeriod) {
    Project project{.modified = true};
    CAutosaveTimer timer;
    timer.on_idle(check_of(project), 0);
    project.modified = false;
    EXPECT_EQ(timer.on_idle(check_of(project), MINUTE + 1), AUTOSAVE_ACTION::none);
    EXPECT_FALSE(timer.is_pending());
}

TEST(Autosave, PeriodHoldsAcrossTheTickWrapAndFollowsTheSetting) {
    Project project{.modified = true};
    CAutosaveTimer timer;
    timer.on_idle(check_of(project, true, 5), 0xFFFFFFFFu - 1000);
    EXPECT_EQ(timer.on_idle(check_of(project, true, 5), 5 * MINUTE - 2000), AUTOSAVE_ACTION::none);
    EXPECT_EQ(timer.on_idle(check_of(project, true, 5), 5 * MINUTE), AUTOSAVE_ACTION::save);

    // A period of zero or less saves at the next idle moment after the change was seen.
    CAutosaveTimer eager;
    eager.on_idle(check_of(project, true, -3), 10);
    EXPECT_EQ(eager.on_idle(check_of(project, true, -3), 11), AUTOSAVE_ACTION::save);
}

}  // namespace
}  // namespace qelt::app

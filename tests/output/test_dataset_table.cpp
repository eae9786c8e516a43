// The table of solution datasets: every dataset once per group, super files named apart,
// and the names of repeated datasets.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "output/datasets.h"
#include "records/output.h"

namespace qel {
namespace {

// Checks the rows of the solution dataset table and the names built from them. The first two tests
// walk the whole table, one for order and uniqueness, the other for super file names; the last two
// look rows up by name and compose names from rows made by hand.
TEST(OutDatasetTable, EachDatasetOnceAndGroupsInOrder) {
  std::set<std::pair<std::string, int>> names;  // (name, repeat) within a group
  int last_group = 0;
  for (const OutDatasetRow& row : out_dataset_rows()) {
    SCOPED_TRACE(std::string(row.name));
    EXPECT_GE(row.group, last_group) << "rows of a group stand together, groups in order";
    // Uniqueness holds within a group only, so a dataset may stand again in another group.
    if (row.group != last_group) names.clear();
    last_group = row.group;
    EXPECT_TRUE(names.insert({std::string(row.name), static_cast<int>(row.repeat)}).second);
    ASSERT_NE(row.form, nullptr);
  }
}

TEST(OutDatasetTable, SuperFilesHaveShortNamesOfTheirOwn) {
  std::set<std::string> shorts;
  std::map<std::string, std::string> renamed;
  for (const OutDatasetRow& row : out_dataset_rows()) {
    SCOPED_TRACE(std::string(row.name));
    // The two names come as a pair: both given or both empty.
    EXPECT_EQ(row.super_name.empty(), row.short_name.empty());
    if (row.super_name.empty()) continue;
    EXPECT_EQ(row.repeat, OutRepeat::once);
    // Short names must differ over the whole table, so this set is not cleared between groups.
    EXPECT_TRUE(shorts.insert(std::string(row.short_name)).second) << row.short_name;
    if (row.super_name != row.name) renamed[std::string(row.name)] = row.super_name;
  }
  const std::map<std::string, std::string> expected = {{"Total_Flux_Velocity", "Total_Velocity"},
                                                       {"Wave_Height_Vec", "Wave_Vector"},
                                                       {"Wave_Rad_Str", "Wave_Stress"},
                                                       {"Streamwise_Curvature", "curv"}};
  // The maps must match exactly, so a new super name that differs from its dataset name has to be
  // added to the expected list.
  EXPECT_EQ(renamed, expected);
}

TEST(OutDatasetTable, RowsOfTheTecplotVariablesAreFound) {
  for (const char* name : {"Total_Flux_Velocity", "Current_Magnitude", "Total_Water_Depth", "Bed_Shear_Stress_Mean",
                           "Eddy_Viscosity", "Concentration", "Salinity", "Wave_Rad_Str", "Wave_Height",
                           "Wave_Period", "Wave_Bot_Orb_Vel", "Wave_Dissipation", "Atm_Pressure"}) {
    SCOPED_TRACE(name);
    const OutDatasetRow& row = out_dataset_row(name);
    EXPECT_EQ(row.name, name);
    EXPECT_EQ(row.repeat, OutRepeat::once);
  }
}

TEST(OutDatasetTable, NamesOfRepeatedDatasets) {
  const struct {
    OutRepeat repeat;
    const char* stem;
    // The index holds class, layer and percentile in that order; unused places are 0.
    OutIndex ix;
    const char* name;
  } cases[] = {
      {OutRepeat::once, "Depth", {}, "Depth"},
      {OutRepeat::each_class, "Concentration", {1, 0, 0}, "Concentration_01"},
      {OutRepeat::each_class, "Capacity", {12, 0, 0}, "Capacity_12"},
      {OutRepeat::each_layer, "Thickness", {0, 10, 0}, "Thickness (10)"},
      {OutRepeat::each_layer_class, "Fraction", {2, 3, 0}, "Fraction_02 (3)"},
      {OutRepeat::each_percentile, "D", {0, 0, 5}, "D 5"},
      {OutRepeat::each_percentile, "D", {0, 0, 16}, "D16"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Classes are padded with a zero (1 gives _01), percentiles with a blank (5 gives "D 5", 16
    // gives "D16"), and layers stand unpadded in brackets after any class.
    OutDatasetRow row{kOutSed, c.stem, "", "", "", DryCells::null, nullptr, nullptr, nullptr, c.repeat};
    EXPECT_EQ(out_dataset_name(row, c.ix), c.name);
  }
}

}  // namespace
}  // namespace qel

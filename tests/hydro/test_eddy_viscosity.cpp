// Eddy viscosity: the six turbulence models, the dry-cell value, the wall and
// dry-neighbour passes in cell order, the wave terms and the face values.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hydro/eddy_viscosity.h"
#include "hydro/friction.h"
#include "spatial/transfer.h"
#include "test_momentum_util.h"

namespace qel {
namespace {

using test::FlowModel;

// Cells are wet unless their bed is raised above the still water (zb = +1 m).
std::vector<float> beds(int nx, int ny, const std::vector<int>& dry_cells) {
  std::vector<float> zb(static_cast<std::size_t>(nx * ny), -1.0f);
  for (int c : dry_cells) zb[static_cast<std::size_t>(c - 1)] = 1.0f;
  return zb;
}

// Uniform strain and a current, friction updated.
void uniform_flow(Model& m, real dux, real duy, real dvx, real dvy) {
  FlowState& f = m.hydro.flow;
  for (int i = 1; i <= m.grid.ncells_total; ++i) {
    f.dux[i] = dux;
    f.duy[i] = duy;
    f.dvx[i] = dvx;
    f.dvy[i] = dvy;
    f.u[i] = 0.4f;
    f.v[i] = 0.3f;
  }
  fric_coefficients(m);
}

// Step-1 value of cell i by the documented formulas (W the wave term).
real model_value(const Model& m, int i, real W = 0.0f) {
  const HydroSettings& s = m.hydro.set;
  const FlowState& f = m.hydro.flow;
  const FricRecord& fr = m.fric;
  const real nu0 = s.visc_constant, cb = s.visc_bottom_coef;
  const real c = f.duy[i] + f.dvx[i];
  const real S2 = 2.0f * f.dux[i] * f.dux[i] + 2.0f * f.dvy[i] * f.dvy[i] + c * c;
  // ustar is held only for the models that read it.
  const bool by_ustar =
      s.turbulence_model != TurbulenceModel::constant && s.turbulence_model != TurbulenceModel::falconer;
  EXPECT_EQ(fr.ustar.size() >= i, by_ustar);
  const real B = by_ustar ? cb * fr.ustar[i] * f.h[i] : 0.0f;
  const bool wet = f.iwet[i] == 1;
  switch (s.turbulence_model) {
    case TurbulenceModel::constant: return nu0;
    case TurbulenceModel::falconer: return std::min(nu0 + cb * fr.cfrict[i] * f.uv[i] * f.h[i] + W, s.visc_max);
    case TurbulenceModel::parabolic: return std::min(nu0 + B + W, s.visc_max);
    case TurbulenceModel::subgrid_wu:
      return wet ? std::min(nu0 + std::sqrt(B * B + s.subgrid_l4 * S2) + W, s.visc_max) : 1e-6f;
    case TurbulenceModel::mixing_length: {
      const real l = 0.41f * std::min(f.dry_distance[i], s.visc_horiz_coef * f.h[i]);
      return wet ? std::min(nu0 + std::sqrt(B * B + l * l * l * l * S2) + W, s.visc_max) : 1e-6f;
    }
    case TurbulenceModel::subgrid:
      return wet ? std::min(nu0 + B + s.subgrid_l2 * std::sqrt(S2) + W, s.visc_max) : 1e-6f;
  }
  return 0.0f;
}

const std::vector<std::string> kModels = {"CONSTANT", "FALCONER", "PARABOLIC", "SUBGRID-WU", "MIXING-LENGTH",
                                          "SUBGRID"};

TEST(EddyViscosity, EveryModelInTheInterior) {
  for (const std::string& name : kModels) {
    SCOPED_TRACE(name);
    FlowModel fm;
    fm.build("WATER_PONDING ON\nTURBULENCE_MODEL " + name + "\nEDDY_VISCOSITY_CONSTANT 0.01\n", 5, 5, 20.0f);
    Model& m = fm.m;
    uniform_flow(m, 0.002f, 0.001f, -0.003f, 0.0005f);
    eddy_viscosity_update(m);
    // Interior cells keep their step-1 values; the boundary cells copy them (uniform field).
    for (int i = 1; i <= m.grid.ncells; ++i) {
      SCOPED_TRACE(i);
      const real want = model_value(m, i);
      const bool interior = grid_cell_i(m.grid, i) > 1 && grid_cell_i(m.grid, i) < 5 && grid_cell_j(m.grid, i) > 1 &&
                            grid_cell_j(m.grid, i) < 5;
      if (interior) {
        EXPECT_FLOAT_EQ(m.hydro.flow.vis[i], want);
      } else if (name != "MIXING-LENGTH") {
        EXPECT_NEAR(m.hydro.flow.vis[i], want, 1e-6f * want + 1e-12f);
      }
    }
    EXPECT_GE(m.hydro.flow.vis[13], 0.01f);
  }
}

TEST(EddyViscosity, ConstantModelIgnoresTheCap) {
  FlowModel fm;
  fm.build("WATER_PONDING ON\nTURBULENCE_MODEL CONSTANT\nEDDY_VISCOSITY_CONSTANT 30\n", 4, 3, 10.0f);
  uniform_flow(fm.m, 1.0f, 1.0f, 1.0f, 1.0f);
  eddy_viscosity_update(fm.m);
  for (int i = 1; i <= fm.m.grid.ncells; ++i) EXPECT_EQ(fm.m.hydro.flow.vis[i], 30.0f);
}

TEST(EddyViscosity, LargeStrainIsCapped) {
  for (const char* name : {"SUBGRID", "SUBGRID-WU", "MIXING-LENGTH"}) {
    SCOPED_TRACE(name);
    FlowModel fm;
    fm.build(std::string("WATER_PONDING ON\nTURBULENCE_MODEL ") + name + "\n", 5, 5, 50.0f,
             std::vector<float>(25, -10.0f));
    uniform_flow(fm.m, 50.0f, 80.0f, 80.0f, 50.0f);
    eddy_viscosity_update(fm.m);
    EXPECT_EQ(fm.m.hydro.flow.vis[13], 20.0f);
  }
}

TEST(EddyViscosity, DryCellsByModel) {
  // Columns 5 and 6 of a 6 x 5 grid are dry; column 6 has no wet neighbour, so the wall pass
  // leaves its step-1 value.
  std::vector<int> dry;
  for (int j = 1; j <= 5; ++j) {
    dry.push_back(test::cell_at(6, 5, j));
    dry.push_back(test::cell_at(6, 6, j));
  }
  for (const std::string& name : kModels) {
    SCOPED_TRACE(name);
    FlowModel fm;
    fm.build("WATER_PONDING ON\nTURBULENCE_MODEL " + name + "\nEDDY_VISCOSITY_CONSTANT 0.001\n", 6, 5, 20.0f,
             beds(6, 5, dry));
    Model& m = fm.m;
    uniform_flow(m, 0.002f, 0.001f, -0.003f, 0.0005f);
    eddy_viscosity_update(m);
    const int c = test::cell_at(6, 6, 3);
    ASSERT_EQ(m.hydro.flow.iwet[c], 0);
    const real got = m.hydro.flow.vis[c];
    if (name == "SUBGRID-WU" || name == "MIXING-LENGTH" || name == "SUBGRID") {
      EXPECT_EQ(got, 1e-6f);
    } else {
      EXPECT_FLOAT_EQ(got, model_value(m, c));
      EXPECT_GT(got, 0.001f - 1e-9f);
    }
  }
}

TEST(EddyViscosity, WallTakesTheValueAcrossTheOppositeSide) {
  // 7 x 7 grid, the centre (4,4) dry. Cell (3,4) has the dry cell east of it: it takes the
  // value of its west neighbour (2,4).
  const int nx = 7;
  const int centre = test::cell_at(nx, 4, 4), west = test::cell_at(nx, 3, 4), west2 = test::cell_at(nx, 2, 4);
  FlowModel fm;
  fm.build("WATER_PONDING ON\nTURBULENCE_MODEL PARABOLIC\n", nx, nx, 10.0f, beds(nx, nx, {centre}));
  Model& m = fm.m;
  uniform_flow(m, 0.0f, 0.0f, 0.0f, 0.0f);
  ASSERT_EQ(m.hydro.flow.iwet[centre], 0);
  m.fric.ustar[west2] = 0.05f;
  m.fric.ustar[west] = 0.2f;
  const real v_west2 = model_value(m, west2);
  eddy_viscosity_update(m);
  const FlowState& f = m.hydro.flow;
  EXPECT_FLOAT_EQ(f.vis[west], v_west2);
  EXPECT_FLOAT_EQ(f.vis[west2], v_west2);
  // The dry centre ends with the value the last of its wet neighbours gave it: (4,5) takes the
  // value across its north side, the uniform one.
  EXPECT_FLOAT_EQ(f.vis[centre], model_value(m, test::cell_at(nx, 4, 6)));
  // Faces to the dry cell carry no viscosity; faces between wet cells the linear value.
  const GridRecord& g = m.grid;
  for (int k = 1; k <= g.ncface[west]; ++k) {
    const int nb = g.cell2cell(west, k);
    if (nb == centre) {
      EXPECT_EQ(f.visk(west, k), 0.0f);
    }
    if (nb == west2) {
      EXPECT_FLOAT_EQ(f.visk(west, k), v_west2);
    }
  }
}

// A closed basin under water: the walls' pass runs over the list of wall faces. It gives
// what the pass over every face gives (taken when the list is missing), and an edge cell
// and its ghost take the value across the cell's opposite side.
TEST(EddyViscosity, ClosedBasinUnderWaterTakesTheWallsFromTheirList) {
  const int nx = 5, ny = 4;
  FlowModel listed, unlisted;
  for (FlowModel* fm : {&listed, &unlisted}) {
    fm->build("WATER_PONDING ON\nTURBULENCE_MODEL PARABOLIC\n", nx, ny, 10.0f);
    uniform_flow(fm->m, 0.0f, 0.0f, 0.0f, 0.0f);
    for (int i = 1; i <= fm->m.grid.ncells; ++i) fm->m.fric.ustar[i] = 0.01f * static_cast<real>(i);
  }
  unlisted.m.bnd.bnd_wall_faces = BndWallFaces{};
  const GridRecord& g = listed.m.grid;
  ASSERT_EQ(listed.m.bnd.bnd_wall_faces.nfaces, g.ncells_total - g.ncells);
  eddy_viscosity_update(listed.m);
  eddy_viscosity_update(unlisted.m);
  const FlowState& a = listed.m.hydro.flow;
  const FlowState& b = unlisted.m.hydro.flow;
  for (int i = 1; i <= g.ncells_total; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(a.vis[i], b.vis[i]);
    for (int k = 1; k <= g.ncface[i]; ++k) EXPECT_EQ(a.visk(i, k), b.visk(i, k));
  }
  // Cell (1, 2) on the west wall takes the value of (2, 2); so does its ghost.
  const int edge = test::cell_at(nx, 1, 2), east = test::cell_at(nx, 2, 2);
  EXPECT_FLOAT_EQ(a.vis[edge], model_value(listed.m, east));
  for (int k = 1; k <= g.ncface[edge]; ++k)
    if (g.idirface(edge, k) == 4) {
      EXPECT_FLOAT_EQ(a.vis[g.cell2cell(edge, k)], model_value(listed.m, east));
    }
}

TEST(EddyViscosity, CellWithTwoDryNeighboursTakesTheWetMean) {
  // Dry cells (4,4) and (5,5): cell (4,5) has them south and east.
  const int nx = 7;
  const int d1 = test::cell_at(nx, 4, 4), d2 = test::cell_at(nx, 5, 5);
  const int c = test::cell_at(nx, 4, 5), north = test::cell_at(nx, 4, 6), west = test::cell_at(nx, 3, 5);
  FlowModel fm;
  fm.build("WATER_PONDING ON\nTURBULENCE_MODEL PARABOLIC\nEDDY_VISCOSITY_CONSTANT 0.001\n", nx, nx, 10.0f,
           beds(nx, nx, {d1, d2}));
  Model& m = fm.m;
  uniform_flow(m, 0.0f, 0.0f, 0.0f, 0.0f);
  ASSERT_EQ(m.hydro.flow.dry_nb_flag[c], 1);
  m.fric.ustar[north] = 0.1f;
  m.fric.ustar[west] = 0.3f;
  const real nu0 = 0.001f;
  const real want = nu0 + ((model_value(m, north) - nu0) + (model_value(m, west) - nu0)) / (2.0f + 1e-15f);
  eddy_viscosity_update(m);
  EXPECT_FLOAT_EQ(m.hydro.flow.vis[c], want);
}

TEST(EddyViscosity, WaveTermsOnlyWithWaves) {
  FlowModel fm;
  fm.build("WATER_PONDING ON\nTURBULENCE_MODEL PARABOLIC\n", 5, 5, 20.0f, std::vector<float>(25, -2.0f));
  Model& m = fm.m;
  const int n = m.grid.ncells_total;
  WaveRecord& w = m.waves;
  for (CellField<real>* a : {&w.Whgt, &w.Wper, &w.Wang, &w.Wlen, &w.Worb, &w.Worbrep, &w.wavediss, &w.wavestrx,
                             &w.wavestry})
    a->assign(n, 0.0f);
  w.Whgt.fill(1.2f);
  w.Worb.fill(0.5f);
  w.Wper.fill(8.0f);
  w.wavediss.fill(30.0f);
  uniform_flow(m, 0.0f, 0.0f, 0.0f, 0.0f);
  eddy_viscosity_update(m);
  const real plain = m.hydro.flow.vis[13];
  EXPECT_FLOAT_EQ(plain, model_value(m, 13));  // run_mode 2: no wave terms
  m.run.run_mode = RunMode::wave_inline;
  uniform_flow(m, 0.0f, 0.0f, 0.0f, 0.0f);
  eddy_viscosity_update(m);
  const HydroSettings& s = m.hydro.set;
  const real W = s.visc_wave_coef * 1.2f * 0.5f + s.visc_breaking_coef * 2.0f * std::pow(30.0f / s.rhow, 0.33333f);
  EXPECT_FLOAT_EQ(m.hydro.flow.vis[13], model_value(m, 13, W));
  EXPECT_GT(m.hydro.flow.vis[13], plain);
}

}  // namespace
}  // namespace qel

namespace qel {
namespace {

// Four cells by hand: cell 1 (a telescoping coarse cell) has two west faces, to cells 2 and 3,
// and one east face, to the dry cell 4. Cells 2-4 each face only cell 1.
void joint_cells(Model& m, int npoly) {
  GridRecord& g = m.grid;
  g.igridtype = npoly > 0 ? GridType::unstructured : GridType::telescoping;
  g.ncells = g.ncells_total = 4;
  g.ncells_poly = npoly;
  g.nmaxfaces = 3;
  g.ncface.assign(4, 1);
  g.ncface[1] = 3;
  g.cell2cell.assign(4, 3, 0);
  g.idirface.assign(4, 3, 0);
  g.kback.assign(4, 3, 0);
  const int nb1[3] = {2, 3, 4}, dir1[3] = {4, 4, 2};
  for (int k = 1; k <= 3; ++k) {
    g.cell2cell(1, k) = nb1[k - 1];
    g.idirface(1, k) = dir1[k - 1];
    g.kback(1, k) = 1;
    g.cell2cell(nb1[k - 1], 1) = 1;
    g.idirface(nb1[k - 1], 1) = face_opposite(dir1[k - 1]);
    g.kback(nb1[k - 1], 1) = k;
  }
  g.nxyface.assign(4, 0);
  g.nxyface[1] = 3;
  g.kxyface.assign(4, 3, 0);
  for (int k = 1; k <= 3; ++k) g.kxyface(1, k) = k;
  m.interp.fintp.assign(4, 3, 0.5f);
  owned_face_list_init(g, m.interp.fintp, m.interp.faces);

  HydroSettings& s = m.hydro.set;
  s.turbulence_model = TurbulenceModel::parabolic;
  s.visc_constant = 0.001f;
  FlowState& f = m.hydro.flow;
  f.iwet.assign(4, 1);
  f.iwet[4] = 0;
  f.dry_nb_flag.assign(4, 0);
  for (CellField<real>* a : {&f.h, &f.uv, &f.vis, &f.dux, &f.duy, &f.dvx, &f.dvy}) a->assign(4, 0.0f);
  f.h.fill(2.0f);
  f.visk.assign(4, 3, -1.0f);
  m.fric.ustar.assign(4, 0.0f);
  m.fric.cfrict.assign(4, 0.003f);
  m.fric.ustar[1] = 0.05f;
  m.fric.ustar[2] = 0.1f;
  m.fric.ustar[3] = 0.3f;
  m.fric.ustar[4] = 0.7f;
  m.run.run_mode = RunMode::flow_alone;
}

TEST(EddyViscosity, TelescopingWallTakesTheMeanOfBothOppositeFaces) {
  Model m;
  joint_cells(m, 0);
  eddy_viscosity_update(m);
  const real nu0 = 0.001f, cb = m.hydro.set.visc_bottom_coef;
  const real v2 = nu0 + cb * 0.1f * 2.0f, v3 = nu0 + cb * 0.3f * 2.0f;
  const real want = ((v2 - nu0) + (v3 - nu0)) / (2.0f + 1e-15f) + nu0;
  const FlowState& f = m.hydro.flow;
  EXPECT_FLOAT_EQ(f.vis[1], want);
  EXPECT_FLOAT_EQ(f.vis[4], want);
  // Cells 2 and 3 face only cell 1 (wet): untouched.
  EXPECT_FLOAT_EQ(f.vis[2], v2);
  EXPECT_FLOAT_EQ(f.vis[3], v3);
  // Face values: linear between wet cells, 0 towards the dry cell, on both sides.
  EXPECT_FLOAT_EQ(f.visk(1, 1), 0.5f * (want + v2));
  EXPECT_FLOAT_EQ(f.visk(2, 1), 0.5f * (want + v2));
  EXPECT_FLOAT_EQ(f.visk(1, 2), 0.5f * (want + v3));
  EXPECT_EQ(f.visk(1, 3), 0.0f);
  EXPECT_EQ(f.visk(4, 1), 0.0f);
}

TEST(EddyViscosity, PolygonWallCopiesTheCellValue) {
  Model m;
  joint_cells(m, 4);
  eddy_viscosity_update(m);
  const real nu0 = 0.001f, cb = m.hydro.set.visc_bottom_coef;
  const FlowState& f = m.hydro.flow;
  EXPECT_FLOAT_EQ(f.vis[1], nu0 + cb * 0.05f * 2.0f);
  EXPECT_FLOAT_EQ(f.vis[4], f.vis[1]);
}

}  // namespace
}  // namespace qel

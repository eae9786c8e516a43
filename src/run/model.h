// The model object: one record per subsystem, owned together and passed by reference
// to every module operation. Tests build as many independent models as they need.
#pragma once

#include "grid/record.h"
#include "hydro/record.h"
#include "numerics/record.h"
#include "run/diag.h"
#include "run/record.h"
#include "spatial/record.h"
#include "steering/record.h"

namespace qel {

struct Model {
  DiagRecord diag;
  RunRecord run;
  SteerRecord steer;
  GridRecord grid;
  HydroRecord hydro;
  SolverRecord solver;
  InterpRecord interp;

  Model() = default;
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;
};

}  // namespace qel

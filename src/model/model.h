// The model object: one record per subsystem, owned together and passed by reference
// to every module operation. Tests build as many independent models as they need.
#pragma once

#include "boundary/record.h"
#include "grid/record.h"
#include "hydro/fric_record.h"
#include "hydro/record.h"
#include "met/record.h"
#include "numerics/der_record.h"
#include "numerics/record.h"
#include "output/record.h"
#include "core/diag.h"
#include "core/run_record.h"
#include "salinity/record.h"
#include "sediment/record.h"
#include "spatial/record.h"
#include "steering/record.h"
#include "structures/record.h"
#include "waves/record.h"
#include "wavemodel/record.h"

namespace qel {

struct Model {
  DiagRecord diag;
  RunRecord run;
  SteerRecord steer;
  GridRecord grid;
  HydroRecord hydro;
  FricRecord fric;
  SolverRecord solver;
  DerRecord der;
  InterpRecord interp;
  ProjConvRecord proj_conv;
  BndRecord bnd;
  StructRecord structs;
  OutRecord out;
  SedRecord sed;
  SalRecord sal;
  MetRecord met;
  WaveRecord waves;
  WaveModelRecord wavemodel;  ///< the spectral wave model

  Model() = default;
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;
};

}  // namespace qel

// The model object: one record per subsystem, owned together and passed by reference
// to every module operation. Tests build as many independent models as they need.
#pragma once

#include "records/boundary.h"
#include "records/grid.h"
#include "records/friction.h"
#include "records/hydro.h"
#include "records/met.h"
#include "records/derivatives.h"
#include "records/numerics.h"
#include "records/output.h"
#include "core/cardtable.h"
#include "core/diag.h"
#include "core/run_record.h"
#include "records/salinity.h"
#include "records/sediment.h"
#include "records/spatial.h"
#include "records/steering.h"
#include "records/structures.h"
#include "records/waves.h"
#include "records/wavemodel.h"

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

/// The message writer and card stream of a model's card tables.
inline CardIo card_io(Model& m) { return {m.diag, m.run.card_unit}; }

}  // namespace qel

// The eight wave fields that the steering step interpolates between two wave times, each
// with its value at the previous and at the next wave time.
#pragma once

#include <array>

#include "records/waves.h"

namespace qel {

struct WaveTriple {
  CellField<real> WaveRecord::*value;
  CellField<real> WaveRecord::*prev;
  CellField<real> WaveRecord::*next;
};

inline constexpr std::array<WaveTriple, 8> kWaveTriples = {{
    {&WaveRecord::Whgt, &WaveRecord::Whgt_prev, &WaveRecord::Whgt_next},
    {&WaveRecord::Wper, &WaveRecord::Wper_prev, &WaveRecord::Wper_next},
    {&WaveRecord::wunitx, &WaveRecord::wunitx_prev, &WaveRecord::wunitx_next},
    {&WaveRecord::wunity, &WaveRecord::wunity_prev, &WaveRecord::wunity_next},
    {&WaveRecord::wavestrx, &WaveRecord::wavestrx_prev, &WaveRecord::wavestrx_next},
    {&WaveRecord::wavestry, &WaveRecord::wavestry_prev, &WaveRecord::wavestry_next},
    {&WaveRecord::wavediss, &WaveRecord::wavediss_prev, &WaveRecord::wavediss_next},
    {&WaveRecord::wbrkind, &WaveRecord::wbrkind_prev, &WaveRecord::wbrkind_next},
}};

}  // namespace qel

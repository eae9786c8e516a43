#pragma once
#include "core/base.h"
#include "high/top.h"

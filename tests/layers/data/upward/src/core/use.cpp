#include "core/base.h"
#include <vector>
#  include <low/part.h>
